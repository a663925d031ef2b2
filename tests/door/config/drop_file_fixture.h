// A node directory, a fresh door and ReadDropFile run inside the program, so that a
// start-up error shows as an ended program with its lines on the local screen; and the
// drop texts, for the parsers on their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "door/config/drop_file_formats.h"
#include "door/config/drop_files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace testing_support {

using DropLines = std::map<int, std::string>;

// The lines the row of `type` reads.
inline int LinesRead(door::BbsType type) {
  return door::FormatOfType(type)->size;
}

// A text drop file of `count` CR LF lines: `lines` with `changes` over them, and every
// other line n reading "90n", so that a reader taking a wrong line is seen.
inline std::string DropText(int count, DropLines lines, const DropLines& changes = {}) {
  for (const auto& [n, line] : changes) lines[n] = line;
  std::string text;
  for (int n = 1; n <= count; ++n) {
    auto found = lines.find(n);
    text += (found != lines.end() ? found->second : std::to_string(900 + n)) + "\r\n";
  }
  return text;
}

// DOOR.SYS of a caller on COM1 at 38400: MARA QUILL, security 20, 45 minutes, ANSI colour.
inline std::string DoorSysText(const DropLines& changes = {}) {
  return DropText(
      LinesRead(door::kDoorSys),
      {{1, "COM1:"}, {5, "38400"}, {10, "mara quill"}, {15, "20"}, {19, "45"}, {20, "GR"}},
      changes);
}

// The lines of a drop text made of CR LF lines, as the reader gives them to a parser.
inline door::DropFileLines LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return door::DropFileLines(std::move(lines));
}

class DropFileTest : public testing::Test {
 protected:
  // Runs ReadDropFile for `type`; false when it ended the program (see exitStatus).
  bool Read(door::BbsType type) {
    t.door.config.control.bbsType = type;
    bool returned = false;
    exitStatus = t.machine.RunProgram([&] {
      door::ReadDropFile(t.door);
      returned = true;
    });
    return returned;
  }

  // The local screen's rows with text, without their trailing blanks.
  std::vector<std::string> ShownLines() {
    std::vector<std::string> lines;
    for (int row = 1; row <= 25; ++row) {
      std::string text = t.ScreenText(row);
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty()) lines.push_back(text);
    }
    return lines;
  }

  door::SessionConfig& config() { return t.door.config; }

  ScratchDirectory directory;
  TestDoor t;
  int exitStatus = -1;
};

}  // namespace testing_support
