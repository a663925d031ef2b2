#include "door/config/drop_file_reader.h"

#include <algorithm>
#include <utility>

#include "door/config/fatal_start_error.h"
#include "door/config/parse_number.h"
#include "door/door.h"
#include "door/screen/video.h"

namespace door {

namespace {

constexpr size_t kLineLimit = 255;
constexpr char kEndOfFile = 0x1A;  // DOS text files may end in Ctrl-Z
constexpr size_t kChunkSize = 512;

// Collects lines as a DOS program reads a text file: CR LF, LF or a lone CR ends a line,
// Ctrl-Z ends the file, and the bytes of a line past the 255th are skipped.
class LineCollector {
 public:
  explicit LineCollector(size_t wanted) : wanted_(wanted) {}

  bool Done() const { return ended_ || lines_.size() >= wanted_; }

  void Take(char c) {
    if (c == '\n' && afterCr_) {
      afterCr_ = false;
      return;
    }
    afterCr_ = c == '\r';
    if (c == kEndOfFile) {
      ended_ = true;
    } else if (c == '\r' || c == '\n') {
      EndLine();
    } else {
      lineOpen_ = true;
      if (line_.size() < kLineLimit) line_ += c;
    }
  }

  // The last line counts even without a line end.
  std::vector<std::string> Finish() {
    if (lineOpen_ && lines_.size() < wanted_) EndLine();
    return std::move(lines_);
  }

 private:
  void EndLine() {
    lines_.push_back(std::exchange(line_, {}));
    lineOpen_ = false;
  }

  size_t wanted_;
  std::vector<std::string> lines_;
  std::string line_;
  bool lineOpen_ = false, afterCr_ = false, ended_ = false;
};

pc::DosFiles::Handle OpenDropFile(Door& door, std::string_view name, std::string_view failure) {
  pc::DosFiles::Handle handle = -1;
  if (door.pc.files().OpenRead(door.session.dropPath + std::string(name), handle) != 0)
    FatalStartError(door, failure);
  return handle;
}

}  // namespace

std::string_view DropFileLines::Line(int number) const {
  if (number < 1 || static_cast<size_t>(number) > lines_.size()) return {};
  return lines_[static_cast<size_t>(number) - 1];
}

int32_t DropFileLines::Number(int number) const {
  return ParseNumber(Line(number));
}

DropFileLines ReadDropFileLines(Door& door, std::string_view name, int lineCount,
                                std::string_view failure) {
  pc::DosFiles& files = door.pc.files();
  pc::DosFiles::Handle handle = OpenDropFile(door, name, failure);
  LineCollector collector(static_cast<size_t>(std::max(lineCount, 0)));
  char chunk[kChunkSize];
  size_t got = 0;
  // A read error ends the lines like the end of the file: contents are never rejected.
  while (!collector.Done() && files.Read(handle, chunk, sizeof chunk, got) == 0 && got > 0)
    for (size_t i = 0; i < got && !collector.Done(); ++i) collector.Take(chunk[i]);
  files.Close(handle);
  return DropFileLines(collector.Finish());
}

std::string ReadDropFileRecord(Door& door, std::string_view name, size_t size,
                               std::string_view failure) {
  pc::DosFiles& files = door.pc.files();
  pc::DosFiles::Handle handle = OpenDropFile(door, name, failure);
  std::string record(size, '\0');
  int error = files.ReadExactly(handle, record.data(), size);
  files.Close(handle);
  if (error == pc::DosFiles::kReadPastEnd)
    FatalStartError(door, UpperCaseText(name) + " is too short");
  if (error != 0) FatalStartError(door, failure);
  return record;
}

void ShowOpeningNotice(Door& door, std::string_view notice) {
  door.pc.console().Write(notice);
  door.pc.console().NewLine();
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view TrimBlanks(std::string_view text) {
  text = TrimTrailingBlanks(text);
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

int16_t MinutesFrom(int32_t minutes) {
  return static_cast<int16_t>(std::clamp<int32_t>(minutes, INT16_MIN, INT16_MAX));
}

}  // namespace door
