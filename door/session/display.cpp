#include "door/session/display.h"

#include <array>

#include "door/comm/port_driver.h"
#include "door/door.h"
#include "door/session/farewell.h"
#include "door/session/terminal.h"
#include "door/texts/texts.h"

namespace door {

namespace {

constexpr uint8_t kEndOfText = 26;  // SUB: nothing after it is shown
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kCtrlK = 11;
constexpr uint8_t kCtrlS = 19;
constexpr int kLinesPerPage = 23;

// Reads a screen file a byte at a time through a buffer; large, so that a long screen
// costs few reads.
class ScreenFile {
 public:
  ScreenFile(Door& door, const std::string& name) : files_(door.pc.files()), name_(name) {
    opened_ = files_.OpenRead(name, handle_) == 0;
  }
  ~ScreenFile() {
    if (opened_) files_.Close(handle_);
  }
  bool opened() const { return opened_; }

  // The next byte, or none at the physical end or at SUB.
  std::optional<uint8_t> Next(Door& door) {
    if (ended_) return std::nullopt;
    if (position_ == filled_) {
      int error = files_.Read(handle_, buffer_.data(), buffer_.size(), filled_);
      if (error != 0)
        EndProgramWithNote(door, error, "file error",
                           name_ + ": read error (error " + std::to_string(error) + ")");
      position_ = 0;
    }
    if (filled_ == 0 || buffer_[position_] == kEndOfText) {
      ended_ = true;
      return std::nullopt;
    }
    return buffer_[position_++];
  }

 private:
  pc::DosFiles& files_;
  std::string name_;
  pc::DosFiles::Handle handle_ = -1;
  bool opened_ = false;
  bool ended_ = false;
  std::array<uint8_t, 32768> buffer_{};
  size_t filled_ = 0;
  size_t position_ = 0;
};

// Shows the file; false when the caller aborted it with Ctrl-K or Ctrl-C.
bool ShowFile(Door& door, ScreenFile& file) {
  int line = 1;
  bool nonStop = false;
  bool stopped = false;
  uint8_t lastKey = ' ';
  std::optional<uint8_t> ch;  // the byte of the previous pass
  for (;;) {
    std::optional<uint8_t> next = stopped ? std::nullopt : file.Next(door);
    if (!next) return true;
    SetColor(door, 15, 0);
    if (ch == 10) ++line;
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
    ch = next;
    if (KeyWaiting(door)) lastKey = GetKey(door);
    if (lastKey == kCtrlS) lastKey = GetKey(door);
    if (lastKey == kCtrlK || lastKey == kCtrlC) {
      PurgeOutput(door);
      PrintLine(door, "");
      return false;
    }
    if (!stopped) PrintChar(door, *ch);
  }
}

std::optional<uint8_t> Display(Door& door, const std::string& name, bool asMenu) {
  bool saved = door.session.localAnsiOn;
  door.session.localAnsiOn = true;
  std::optional<uint8_t> key;
  {
    ScreenFile file(door, name);
    if (!file.opened()) {
      PrintLine(door, "File " + name + " missing - please inform sysop");
      door.session.localAnsiOn = saved;
      return std::nullopt;
    }
    if (!ShowFile(door, file)) {
      door.session.localAnsiOn = saved;
      return std::nullopt;
    }
    SetColor(door, 11, 0);
    if (asMenu) {
      PrintAt(door, 35, 19, texts::kChoosePrompt);
      key = GetKey(door);
    }
  }
  door.session.localAnsiOn = saved;
  SetForeground(door, door.session.defaultFore);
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
