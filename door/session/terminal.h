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

// Waits for a key from either side; never 0, 1 or 14.
uint8_t GetKey(Door& door);
// GetKey with control characters other than BS, TAB and CR shown as '.'.
uint8_t GetPrintableKey(Door& door);
bool KeyWaiting(Door& door);
// One line of at most `longest` bytes with echo and backspace (DEL too), or the next
// ';'-stacked command; a GB2312 pair is never cut, and Backspace erases it whole.
inline constexpr size_t kLongestLine = 255;
std::string ReadLine(Door& door, size_t longest = kLongestLine);

}  // namespace door
