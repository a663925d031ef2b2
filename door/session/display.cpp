#include "door/session/display.h"

#include <array>

#include "door/comm/port_front_end.h"
#include "door/fixed_texts/texts.h"
#include "door/session/terminal.h"
#include "door/state/door.h"
#include "door/state/end_program.h"
#include "door/text/control_bytes.h"
#include "door/text/dos_text_reader.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

constexpr int kLinesPerPage = 23;

// A screen file, read through a large buffer so that a long screen costs few reads.
class ScreenFile {
 public:
  static constexpr size_t kBufferSize = 32768;

  ScreenFile(pc::DosFiles& files, const std::string& name) : files_(files), name_(name) {
    opened_ = files_.OpenRead(name, handle_) == 0;
    if (opened_) text_.emplace(files_, handle_, kBufferSize);
  }
  ~ScreenFile() {
    if (opened_) files_.Close(handle_);
  }
  bool opened() const { return opened_; }

  // The next run of the text (see DosTextReader::NextRun), empty at its end; a read
  // error ends the program.
  std::string_view NextRun(Door& door) {
    std::string_view run = text_->NextRun();
    if (run.empty() && text_->error() != 0)
      EndProgramWithNote(door, text_->error(), "file error",
                         name_ + ": read error (error " + std::to_string(text_->error()) + ")");
    return run;
  }

 private:
  pc::DosFiles& files_;
  std::string name_;
  pc::DosFiles::Handle handle_ = -1;
  bool opened_ = false;
  std::optional<DosTextReader> text_;
};

// Ctrl-S pauses the display, Ctrl-K and Ctrl-C abort it.
bool IsDisplayKey(uint8_t key) {
  return key == kCtrlS || key == kCtrlK || key == kCtrlC;
}

// The caller's keys before a run: every key already waiting is taken, so a display key
// waiting behind others still acts before the run. Only the display's own keys are used
// up here: the rest, typed ahead of the prompt that follows (a menu choice, the next
// answer), wait for it. A Ctrl-S pauses until a new key, which becomes the last key.
// False for an abort (Ctrl-K, Ctrl-C). The last key persists: a Ctrl-S left there
// pauses before every run.
bool TakeWaitingKeys(Door& door, uint8_t& lastKey) {
  bool waiting = KeyWaiting(door);
  do {
    if (waiting) {
      lastKey = GetNewKey(door);
      if (!IsDisplayKey(lastKey)) KeepKeyForLater(door, lastKey);
    }
    if (lastKey == kCtrlS) lastKey = GetNewKey(door);  // the pause, ended by a new key
    if (lastKey == kCtrlK || lastKey == kCtrlC) return false;
  } while (waiting && (waiting = KeyWaiting(door)));
  return true;
}

// Shows the file; false when the caller aborted it with Ctrl-K or Ctrl-C. A line at a
// time goes out in one block (or what of it the buffer holds), and the caller's keys are
// looked at between the runs: a key typed during a line acts at its end. A run ends
// with a line feed, or with no line feed only where the buffer or the text ends, so the
// page count and its prompt fall between runs as between bytes.
bool ShowFile(Door& door, ScreenFile& file) {
  int line = 1;
  bool nonStop = false;
  bool stopped = false;
  uint8_t lastKey = ' ';
  bool afterLineFeed = false;  // the previous run ended with one
  for (;;) {
    std::string_view run = stopped ? std::string_view() : file.NextRun(door);
    if (run.empty()) return true;
    SetColor(door, 15, 0);
    if (afterLineFeed) ++line;
    if (line == kLinesPerPage + 1 && !nonStop) {
      line = 1;
      SetColor(door, 11, 0);
      Print(door, texts::kPagePrompt);
      uint8_t answer = GetKey(door);
      for (size_t i = 0; i < texts::kPagePrompt.size(); ++i) Print(door, "\b");
      door.pc.console().ClearToEndOfLine();
      if (answer == 'S' || answer == 's') stopped = true;
      if (answer == 'N' || answer == 'n') nonStop = true;
      // Back to white at once, or the first byte after the prompt comes in its colour.
      SetColor(door, 15, 0);
    }
    afterLineFeed = run.back() == kLineFeed;
    if (!TakeWaitingKeys(door, lastKey)) {
      PurgeOutput(door);
      PrintLine(door, "");
      return false;
    }
    if (!stopped) PrintRun(door, run);
  }
}

std::optional<uint8_t> Display(Door& door, const std::string& name, bool asMenu) {
  bool saved = door.localScreen.localAnsiOn;
  door.localScreen.localAnsiOn = true;
  std::optional<uint8_t> key;
  {
    ScreenFile file(door.pc.files(), name);
    if (!file.opened()) {
      PrintLine(door, "File " + name + " missing - please inform sysop");
      door.pc.report().Notice(name + " is missing: the caller was asked to tell the sysop");
      door.localScreen.localAnsiOn = saved;
      return std::nullopt;
    }
    if (!ShowFile(door, file)) {
      door.localScreen.localAnsiOn = saved;
      return std::nullopt;
    }
    SetColor(door, 11, 0);
    if (asMenu) {
      PrintAt(door, 35, 19, texts::kChoosePrompt);
      key = GetKey(door);
    }
  }
  door.localScreen.localAnsiOn = saved;
  SetForeground(door, door.colours.defaultFore);
  return key;
}

}  // namespace

void DisplayFile(Door& door, const std::string& name) {
  Display(door, name, false);
}

std::optional<uint8_t> ShowMenu(Door& door, const std::string& name) {
  return Display(door, name, true);
}

}  // namespace door
