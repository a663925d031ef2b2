// Output to both sides of the session (the caller's ANSI byte stream and the local
// console) with the colour cache, and key and line input from either side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

struct Door;

// The text to the caller in one block; a carrier already gone ends the program.
void SendRemote(Door& door, std::string_view text);
void PrintChar(Door& door, uint8_t c);
// The bytes as PrintChar shows them one by one, sent to the caller in one block.
void PrintRun(Door& door, std::string_view run);
void Print(Door& door, std::string_view text);
void PrintLine(Door& door, std::string_view text);
void PrintAt(Door& door, int column, int row, std::string_view text);
void MoveCursor(Door& door, int column, int row);
void ClearScreen(Door& door);
void ClearToEndOfLine(Door& door);

// Colours: foregrounds 0-31 (16-31 blinking), backgrounds 0-7.
void SetForeground(Door& door, int colour);
void SetBackground(Door& door, int colour);
void SetColor(Door& door, int foreground, int background);
void SetLocalForeground(Door& door, int colour);
void SetLocalBackground(Door& door, int colour);

std::string NumberToText(int32_t value);

// Waits for a key from either side; never 0, 1 or 14. Enter comes as CR, whether the
// terminal sends CR, CR LF or LF. A key kept for later comes first.
uint8_t GetKey(Door& door);
// A key has come from either side that the door has not read yet.
bool KeyWaiting(Door& door);
// Output that looks at the caller's keys as it goes (a screen file) reads the new one
// with GetNewKey, past those kept, and keeps what it does not act on for the next GetKey.
uint8_t GetNewKey(Door& door);
void KeepKeyForLater(Door& door, uint8_t key);
// One line of at most `longest` bytes with echo and backspace (DEL too), or the next
// ';'-stacked command; a two-byte character is never cut, and Backspace erases it whole.
// Cursor keys and other ESC sequences are dropped; control bytes are stored as '.'.
inline constexpr size_t kLongestLine = 255;
std::string ReadLine(Door& door, size_t longest = kLongestLine);
// What a local line's wait watches besides the keyboard: nothing (the log-on, before the
// session runs), or the caller's line and the time limit, as the key wait does.
enum class LocalLineWait { KeyboardOnly, WholeSession };
// A line typed at the local keyboard only, shown on the local console only, edited as
// ReadLine edits; extended keys are no text.
std::string ReadLocalLine(Door& door, LocalLineWait wait, size_t longest = kLongestLine);

}  // namespace door
