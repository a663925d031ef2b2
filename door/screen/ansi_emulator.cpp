// The local ANSI interpreter: a small state machine over the byte stream.
// Outside a sequence bytes go to the console; ESC opens a sequence; a byte of the
// final-character set closes it and picks its action from kFinalActions by the last
// character of the sequence text. Everything is drawn through the local console only.
#include "door/screen/ansi_emulator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "door/text/control_bytes.h"
#include "platform/pc/console.h"

namespace door {
namespace {

constexpr size_t kMaxSequence = 255;
constexpr int kLastRow = 25;     // cursor down's bound (the session window ends at row 24)
constexpr int kLastColumn = 80;  // cursor forward's bound
constexpr int kTabStop = 8;
// In a window at least 8 columns wide a tab writes at most 15 spaces; a narrower window
// never reaches a tab stop, so one tab's spaces are bounded.
constexpr int kMaxTabSpaces = kLastColumn + kTabStop;

// From the ANSI colour index to the PC colour number.
constexpr std::array<uint8_t, 8> kNormal{0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::array<uint8_t, 8> kBright{8, 12, 10, 14, 9, 13, 11, 15};

// The two attribute setters: bits 0-3 foreground, 4-6 background, 7 blink.
void SetAttributeForeground(pc::Console& screen, int colour, bool blinking) {
  screen.SetTextAttribute(static_cast<uint8_t>((screen.textAttribute() & 0x70) | (colour & 0x0F) |
                                               (blinking ? 0x80 : 0x00)));
}

void SetAttributeBackground(pc::Console& screen, int colour) {
  screen.SetTextAttribute(
      static_cast<uint8_t>((screen.textAttribute() & 0x8F) | ((colour & 0x07) << 4)));
}

// --- Reading the sequence text; positions count from 1, position 1 holds '['.

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

struct Number {
  int value = 0;
  int digits = 0;  // 0: no digit at the position
};

// The number at position p: one digit, or two when the next is a digit too.
Number NumberAt(std::string_view text, size_t p) {
  Number number;
  for (size_t i = p - 1; i < text.size() && i < p + 1 && IsDigit(text[i]); ++i) {
    number.value = number.value * 10 + (text[i] - '0');
    ++number.digits;
  }
  return number;
}

int CountAt2(std::string_view text) {
  Number n = NumberAt(text, 2);
  return n.digits > 0 ? n.value : 1;
}

// --- Actions, chosen by the last character of the sequence text.

void ClearLine(AnsiEmulator&, pc::Console& screen, std::string_view) {
  screen.ClearToEndOfLine();
}

void SavePosition(AnsiEmulator& a, pc::Console& screen, std::string_view) {
  a.savedColumn = static_cast<uint16_t>(screen.CursorColumn());
  a.savedRow = static_cast<uint16_t>(screen.CursorRow());
}

// Before any save this is (0, 0), which the console ignores.
void RestorePosition(AnsiEmulator& a, pc::Console& screen, std::string_view) {
  screen.MoveCursor(a.savedColumn, a.savedRow);
}

// No clamping: a move past the bound is dropped whole.
void CursorUp(AnsiEmulator&, pc::Console& screen, std::string_view text) {
  int n = CountAt2(text);
  if (screen.CursorRow() - n >= 1) screen.MoveCursor(screen.CursorColumn(), screen.CursorRow() - n);
}

void CursorDown(AnsiEmulator&, pc::Console& screen, std::string_view text) {
  int n = CountAt2(text);
  if (screen.CursorRow() + n <= kLastRow)
    screen.MoveCursor(screen.CursorColumn(), screen.CursorRow() + n);
}

void CursorForward(AnsiEmulator&, pc::Console& screen, std::string_view text) {
  int n = CountAt2(text);
  if (screen.CursorColumn() + n <= kLastColumn)
    screen.MoveCursor(screen.CursorColumn() + n, screen.CursorRow());
}

void CursorBack(AnsiEmulator&, pc::Console& screen, std::string_view text) {
  int n = CountAt2(text);
  if (screen.CursorColumn() - n >= 1)
    screen.MoveCursor(screen.CursorColumn() - n, screen.CursorRow());
}

// The column is read one character after the row number (3, 4 or 5); the character in
// between is skipped unread. A column position at or past the last character means 1.
void CursorPosition(AnsiEmulator&, pc::Console& screen, std::string_view text) {
  Number row = NumberAt(text, 2);
  size_t columnAt = 3 + static_cast<size_t>(row.digits);
  int column = 1;
  if (columnAt < text.size()) {
    Number n = NumberAt(text, columnAt);
    if (n.digits > 0) column = n.value;
  }
  screen.MoveCursor(column, row.digits > 0 ? row.value : 1);
}

// Graphic rendition, one parameter number.
void ApplyRendition(AnsiEmulator& a, pc::Console& screen, int number) {
  if (number == 0) {
    a.bold = false;
    a.blink = false;
    a.resetSeen = true;
    a.attributeTouched = true;
  } else if (number == 1) {
    a.bold = true;
  } else if (number == 2) {
    screen.ClearWindow();
    a.attributeTouched = true;
  } else if (number == 5) {
    a.blink = true;
    a.attributeTouched = true;
  } else if (number >= 30 && number <= 37) {
    a.attributeTouched = true;
    a.foregroundSet = true;
    a.currentForeground = static_cast<uint16_t>(number - 30);
    SetAttributeForeground(screen, a.bold ? kBright[number - 30] : kNormal[number - 30], a.blink);
  } else if (number >= 40 && number <= 47) {
    a.attributeTouched = true;
    a.backgroundSet = true;
    SetAttributeBackground(screen, kNormal[number - 40]);
  }
}

// The rules after the last number, in their order.
void FinishRendition(AnsiEmulator& a, pc::Console& screen) {
  if (a.resetSeen) {
    if (!a.foregroundSet && !a.backgroundSet) {
      SetAttributeForeground(screen, 7, false);
      SetAttributeBackground(screen, 0);
      a.currentForeground = 7;
    }
    if (a.backgroundSet && !a.foregroundSet) {
      SetAttributeForeground(screen, 7, false);
      a.currentForeground = 7;
    }
    const uint8_t bright = kBright[a.currentForeground & 7];  // as the two steps above left it
    const uint8_t normal = kNormal[a.currentForeground & 7];
    if (a.bold && !a.foregroundSet) SetAttributeForeground(screen, bright, false);
    if (a.blink && !a.foregroundSet) SetAttributeForeground(screen, normal, true);
    if (a.blink && a.bold && !a.foregroundSet) SetAttributeForeground(screen, bright, true);
    if (a.foregroundSet && !a.backgroundSet) SetAttributeBackground(screen, 0);
  }
  if (!a.attributeTouched) SetAttributeForeground(screen, kBright[a.currentForeground & 7], false);
  if (!a.foregroundSet) {
    if (a.bold) {
      SetAttributeForeground(screen, kBright[a.currentForeground & 7], a.blink);
    } else if (a.blink) {
      SetAttributeForeground(screen, kNormal[a.currentForeground & 7], true);
    }
  }
  a.attributeTouched = a.foregroundSet = a.backgroundSet = a.resetSeen = false;
}

// m and J: every non-digit is skipped, digit runs are cut into numbers of two digits.
void GraphicRendition(AnsiEmulator& a, pc::Console& screen, std::string_view text) {
  std::string_view parameters = text.size() >= 2 ? text.substr(1, text.size() - 2) : "";
  for (size_t i = 0; i < parameters.size();) {
    if (!IsDigit(parameters[i])) {
      ++i;
      continue;
    }
    int number = parameters[i++] - '0';
    if (i < parameters.size() && IsDigit(parameters[i]))
      number = number * 10 + (parameters[i++] - '0');
    ApplyRendition(a, screen, number);
  }
  FinishRendition(a, screen);
}

// 0x0E: the sequence text itself, shown as text, and a line end.
void ShowSequence(AnsiEmulator&, pc::Console& screen, std::string_view text) {
  screen.Write(text);
  screen.NewLine();
}

using Action = void (*)(AnsiEmulator&, pc::Console&, std::string_view);

// The final-character set is exactly the characters that have an action.
constexpr std::array<Action, 256> MakeFinalActions() {
  std::array<Action, 256> actions{};
  actions['K'] = actions['k'] = ClearLine;
  actions['s'] = SavePosition;
  actions['u'] = RestorePosition;
  actions['A'] = CursorUp;
  actions['B'] = CursorDown;
  actions['C'] = CursorForward;
  actions['D'] = CursorBack;
  actions['H'] = actions['f'] = CursorPosition;
  actions['m'] = actions['J'] = GraphicRendition;
  actions[kShiftOut] = ShowSequence;
  return actions;
}

constexpr std::array<Action, 256> kFinalActions = MakeFinalActions();

bool IsFinal(uint8_t c) {
  return kFinalActions[c] != nullptr;
}

// The bytes that the common steps handle alone. Outside a sequence, all but form feed, tab
// and ESC are written; inside one (after its '['), all but those, CR and the finals are
// stored.
constexpr std::array<bool, 256> MakePlainBytes(bool inSequence) {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) {
    plain[c] = c != kFormFeed && c != kTab && c != kEscape &&
               !(inSequence && (c == kCarriageReturn || kFinalActions[c] != nullptr));
  }
  return plain;
}

constexpr std::array<bool, 256> kPlainText = MakePlainBytes(false);
constexpr std::array<bool, 256> kPlainSequence = MakePlainBytes(true);

// Outside a sequence every byte from a blank up is a glyph to the console: the bytes the
// interpreter or the console acts on all lie below it.
constexpr uint8_t kFirstGlyphOnly = 0x20;
static_assert(kFormFeed < kFirstGlyphOnly && kTab < kFirstGlyphOnly && kEscape < kFirstGlyphOnly &&
              kCarriageReturn < kFirstGlyphOnly);

// How many bytes at the start of `text` are from a blank up. Eight bytes are looked at
// together: (word - 0x20 in every byte) & ~word marks the top bit of the lowest byte
// below 0x20, and of none when there is none (above a marked byte, a borrow may mark
// one more). On a little-endian machine the lowest byte is the first, so the mark gives
// the run's end at once.
size_t GlyphRun(std::string_view text) {
  constexpr uint64_t kEachByte = 0x0101010101010101;
  constexpr uint64_t kTopBits = 0x8080808080808080;
  const char* at = text.data();
  const char* const end = at + text.size();
  for (uint64_t word; end - at >= 8; at += 8) {
    std::memcpy(&word, at, sizeof word);
    uint64_t below = (word - kEachByte * kFirstGlyphOnly) & ~word & kTopBits;
    if (below == 0) continue;
    if constexpr (std::endian::native == std::endian::little)
      return static_cast<size_t>(at - text.data()) + std::countr_zero(below) / 8;
    break;
  }
  while (at != end && static_cast<uint8_t>(*at) >= kFirstGlyphOnly) ++at;
  return static_cast<size_t>(at - text.data());
}

// --- The byte-level steps.

// One space, then spaces up to the next column that is a multiple of 8.
void WriteTab(pc::Console& screen) {
  int spaces = 0;
  do {
    screen.WriteChar(' ');
  } while (screen.CursorColumn() % kTabStop != 0 && ++spaces < kMaxTabSpaces);
}

// ESC followed by anything but '[': the ESC glyph is shown and the character lost.
void AbandonAfterEscape(AnsiEmulator& a, pc::Console& screen) {
  a.bold = false;
  a.blink = false;
  a.inSequence = false;
  a.sequence.clear();
  screen.WriteChar(kEscape);
}

void ContinueSequence(AnsiEmulator& a, pc::Console& screen, uint8_t c) {
  if (a.escapeJustSeen && c != '[') return AbandonAfterEscape(a, screen);
  a.escapeJustSeen = false;
  if (a.sequence.size() < kMaxSequence) a.sequence.push_back(static_cast<char>(c));
  if (c == kCarriageReturn) {
    a.inSequence = false;
    a.sequence.clear();
  } else if (IsFinal(c)) {
    a.inSequence = false;
    // Chosen by the last stored character: after an overflow that is not c.
    if (Action action = kFinalActions[static_cast<uint8_t>(a.sequence.back())]) {
      action(a, screen, a.sequence);
    }
    a.sequence.clear();
  }
}

// One byte through the full state machine; kept apart from the plain text's short way.
[[gnu::noinline]] void EmulateAnsiStep(AnsiEmulator& a, pc::Console& screen, uint8_t c) {
  switch (c) {
    case kFormFeed:  // the sequence state is not touched
      screen.ClearWindow();
      return;
    case kTab:
      WriteTab(screen);
      return;
    case kEscape:  // the sequence text is kept: an ESC inside a sequence goes on with it
      a.inSequence = true;
      a.escapeJustSeen = true;
      return;
    default:
      break;
  }
  if (a.inSequence) {
    ContinueSequence(a, screen, c);
  } else {
    screen.WriteChar(c);
  }
}

}  // namespace

void ResetAnsiEmulation(AnsiEmulator& a) {
  a.inSequence = false;
  a.sequence.clear();
  a.bold = false;
  a.blink = false;
}

void EmulateAnsiChar(AnsiEmulator& a, pc::Console& screen, uint8_t c) {
  // The usual byte of a screen, text outside a sequence, costs no more than its glyph.
  if (!a.inSequence && kPlainText[c]) return screen.WriteChar(c);
  EmulateAnsiStep(a, screen, c);
}

// The same as EmulateAnsiChar for each byte, with its two common steps in line: a run of
// glyphs is written in one call, a run of plain sequence bytes is stored in one piece; the
// byte after either goes as EmulateAnsiChar takes it.
void EmulateAnsiText(AnsiEmulator& a, pc::Console& screen, std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    if (!a.inSequence) {
      size_t glyphs = GlyphRun(std::string_view(at, static_cast<size_t>(end - at)));
      if (glyphs != 0) screen.WriteGlyphs(std::string_view(at, glyphs));
      at += glyphs;
    } else {
      // The '[' after the ESC is stored as the plain bytes after it are.
      if (a.escapeJustSeen && *at == '[') a.escapeJustSeen = false;
      if (!a.escapeJustSeen) {
        const char* run = at;
        while (at != end && kPlainSequence[static_cast<uint8_t>(*at)]) ++at;
        size_t room = a.sequence.size() < kMaxSequence ? kMaxSequence - a.sequence.size() : 0;
        a.sequence.append(run, std::min(static_cast<size_t>(at - run), room));
      }
    }
    if (at != end) EmulateAnsiChar(a, screen, static_cast<uint8_t>(*at++));
  }
}

}  // namespace door
