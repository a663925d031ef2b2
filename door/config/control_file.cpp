#include "door/config/control_file.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "door/config/fatal_start_error.h"
#include "door/config/parse_number.h"
#include "door/door.h"
#include "door/screen/video.h"

namespace door {

namespace {

constexpr size_t kLineLimit = 255;
constexpr size_t kWordLimit = 80;
constexpr size_t kNameLimit = 79;
constexpr size_t kBaseNameLimit = 8;
constexpr size_t kExtensionLimit = 4;  // the dot included
constexpr size_t kSuffixLimit = 2;
constexpr char kEndOfFile = 26;  // SUB ends a DOS text file
constexpr char kFallbackName[] = "ravkit.ctl";
constexpr auto npos = std::string_view::npos;

// Reads a DOS text file a line at a time: CR LF or LF ends a line, SUB ends the file,
// and of a longer line only the first 255 bytes are kept.
class TextFileReader {
 public:
  TextFileReader(pc::DosFiles& files, pc::DosFiles::Handle handle)
      : files_(files), handle_(handle) {}

  // False at the end of the file.
  bool ReadLine(std::string& line) {
    line.clear();
    size_t length = 0;  // every byte of the line, those past the limit too
    bool sawByte = false, lastWasCr = false;
    char c;
    while (NextByte(c)) {
      sawByte = true;
      if (c == '\n') break;
      if (line.size() < kLineLimit) line += c;
      ++length;
      lastWasCr = c == '\r';
    }
    // A CR that ends the line (CR LF, or CR at the end of the file) is no part of it.
    if (lastWasCr && length == line.size()) line.pop_back();
    return sawByte;
  }

 private:
  bool NextByte(char& c) {
    if (ended_) return false;
    if (at_ == size_) {
      at_ = 0;
      // A read error ends the file like its end does: contents are never rejected.
      if (files_.Read(handle_, block_.data(), block_.size(), size_) != 0) size_ = 0;
      if (size_ == 0) ended_ = true;
    }
    if (!ended_ && block_[at_] == kEndOfFile) ended_ = true;
    if (ended_) return false;
    c = block_[at_++];
    return true;
  }

  pc::DosFiles& files_;
  pc::DosFiles::Handle handle_;
  std::array<char, 512> block_{};
  size_t size_ = 0, at_ = 0;
  bool ended_ = false;
};

// The first three words, upper case, and the rest after word 1 as written.
struct ControlLine {
  std::array<std::string, 3> words;
  std::string rest;
};

bool IsSkipped(std::string_view line) {
  return line.find_first_not_of(' ') == npos || line[0] == ';' ||
         (line.size() > 1 && line[1] == ';');
}

// Blanks are character 32 only; a tab belongs to the word it is in.
ControlLine SplitLine(std::string_view line) {
  ControlLine parts;
  size_t at = 0;
  for (std::string& word : parts.words) {
    at = line.find_first_not_of(' ', at);
    if (at == npos) break;
    size_t end = std::min(line.find(' ', at), line.size());
    word = UpperCaseText(line.substr(at, std::min(end - at, kWordLimit)));
    at = end;
  }
  size_t afterWord = line.find(' ', line.find_first_not_of(' '));
  size_t restStart = afterWord == npos ? npos : line.find_first_not_of(' ', afterWord);
  if (restStart != npos) {
    size_t restEnd = line.find_last_not_of(' ') + 1;
    parts.rest = line.substr(restStart, std::min(restEnd - restStart, kWordLimit));
  }
  return parts;
}

struct BbsTypeWord {
  std::string_view word;
  uint8_t code;
};

constexpr BbsTypeWord kBbsTypeWords[] = {
    {"LOCAL", kLocal},   {"QUICK", kQuick},     {"PCB12", kPcb12},       {"WWIV", kWwiv},
    {"PCB15", kPcb15},   {"RBBS", kRbbs},       {"PHOENIX", kPhoenix},   {"DORINFO1", kDorinfo1},
    {"PCB14", kPcb14},   {"DOORSYS", kDoorSys}, {"SPITFIRE", kSpitfire}, {"2AM", kTwoAm},
    {"TRIBBS", kTriBbs},
};

// PORT1 to PORT4 give their number, any other word 0.
int PortKeywordNumber(std::string_view keyword) {
  if (keyword.size() != 5 || !keyword.starts_with("PORT")) return 0;
  return keyword[4] >= '1' && keyword[4] <= '4' ? keyword[4] - '0' : 0;
}

// False when a BBSTYPE or STATUS value is not recognised.
bool ApplyLine(DoorSession& session, const ControlLine& line) {
  const std::string& keyword = line.words[0];
  const std::string& value = line.words[1];
  if (keyword == "SYSOPFIRST") {
    session.sysopFirstName = line.rest;
  } else if (keyword == "SYSOPLAST") {
    session.sysopLastName = line.rest;
  } else if (keyword == "BBSNAME") {
    session.bbsName = line.rest;
  } else if (keyword == "BBSTYPE") {
    auto found = std::find_if(std::begin(kBbsTypeWords), std::end(kBbsTypeWords),
                              [&](const BbsTypeWord& type) { return type.word == value; });
    if (found == std::end(kBbsTypeWords)) return false;
    session.bbsType = found->code;
  } else if (keyword == "STATUS") {
    if (value != "ON" && value != "OFF") return false;
    session.statusLineOn = value == "ON";
  } else if (keyword == "DIGI") {
    session.useDigi = true;
  } else if (keyword == "FOSSIL") {
    session.useFossil = true;
  } else if (keyword == "XFOSSIL") {
    session.useFossil = true;
    session.extendedFossil = true;
  } else if (keyword == "LOCKBAUD") {
    session.lockedBaud = static_cast<uint32_t>(ParseNumber(value));
  } else if (int port = PortKeywordNumber(keyword); port != 0) {
    session.portBase[port - 1] = static_cast<uint16_t>(ParseNumber("$" + value));
    session.portIrq[port - 1] = static_cast<uint8_t>(ParseNumber(line.words[2]));
  } else if (keyword == "STATFORE") {
    session.statusFore = static_cast<uint8_t>(ParseNumber(value));
  } else if (keyword == "STATBACK") {
    session.statusBack = static_cast<uint8_t>(ParseNumber(value));
  } else if (keyword == "MAXTIME") {
    session.maxTime = static_cast<uint16_t>(ParseNumber(value));
  } else if (keyword == "COLOR") {
    session.localColour = true;
  } else if (keyword == "MONO") {
    session.localColour = false;
  } else if (keyword == "COLOR1") {
    session.colour1Flag = true;
  } else if (keyword == "COMPORT") {
    session.comPort = static_cast<uint8_t>(ParseNumber(value));
  } else if (keyword == "PAUSECODE") {
    session.pauseCode = line.rest;
  }
  return true;
}

// The fields the control file and the switches fill, as they are before either is read.
// The port table is not among them: the session start-up copies it from the driver.
void SetDefaults(DoorSession& session) {
  const DoorSession defaults;
  session.bbsType = defaults.bbsType;
  session.sysopFirstName = defaults.sysopFirstName;
  session.sysopLastName = defaults.sysopLastName;
  session.bbsName = defaults.bbsName;
  session.pauseCode = defaults.pauseCode;
  session.maxTime = defaults.maxTime;
  session.localColour = defaults.localColour;
  session.colour1Flag = defaults.colour1Flag;
  session.statusLineOn = defaults.statusLineOn;
  session.statusFore = defaults.statusFore;
  session.statusBack = defaults.statusBack;
  session.useFossil = defaults.useFossil;
  session.extendedFossil = defaults.extendedFossil;
  session.useDigi = defaults.useDigi;
  session.comPort = defaults.comPort;
  session.lockedBaud = defaults.lockedBaud;
  session.nodeNumber = defaults.nodeNumber;
  session.dropPath = defaults.dropPath;
  session.ripForced = defaults.ripForced;
  session.localScreenOff = defaults.localScreenOff;
  session.networkIdle = defaults.networkIdle;
}

// An empty /P value means the current directory, not the root "\".
std::string DropPath(const std::string& value) {
  if (value.empty() || value.back() == '\\') return value;
  return value + '\\';
}

}  // namespace

CommandLine ParseCommandLine(Door& door) {
  CommandLine commandLine;
  DoorSession& session = door.session;
  session.dropPath.clear();
  for (const std::string& parameter : door.pc.parameters()) {
    std::string text = UpperCaseText(parameter);
    if (text.size() < 2 || text[0] != '/') continue;
    std::string value = text.substr(2);
    switch (text[1]) {
      case 'B':
        session.lockedBaud = static_cast<uint32_t>(ParseNumber(value));
        break;
      case 'C':
        session.comPort = static_cast<uint8_t>(ParseNumber(value));
        break;
      case 'F':
      case 'H':
        commandLine.startMode = StartMode::MaintenanceLogon;
        break;
      case 'L':
        commandLine.startMode = StartMode::LocalLogon;
        break;
      case 'M':
        commandLine.controlSuffix = value.substr(0, kSuffixLimit);
        break;
      case 'N':
        session.nodeNumber = static_cast<uint8_t>(ParseNumber(value));
        break;
      case 'P':
        session.dropPath = DropPath(value);
        break;
      case 'R':
        session.ripForced = 4;
        break;
      case 'V':
        session.localScreenOff = true;
        break;
      case 'W':
        session.networkIdle = true;
        break;
      default:
        break;
    }
  }
  return commandLine;
}

std::string SuffixedFileName(const std::string& fileName, const std::string& suffix) {
  if (suffix.empty()) return fileName;
  std::string name = fileName.substr(0, kNameLimit);
  size_t directoryEnd = name.find_last_of("\\:/");
  directoryEnd = directoryEnd == npos ? 0 : directoryEnd + 1;
  size_t dot = name.find_last_of('.');
  if (dot == npos || dot < directoryEnd) dot = name.size();
  std::string baseName = name.substr(directoryEnd, std::min(dot - directoryEnd, kBaseNameLimit));
  std::string extension = name.substr(dot, kExtensionLimit);
  return name.substr(0, directoryEnd) + baseName + suffix + extension;
}

void ReadControlFile(Door& door, const std::string& fileName) {
  SetDefaults(door.session);
  CommandLine commandLine = ParseCommandLine(door);
  std::string name = SuffixedFileName(fileName, commandLine.controlSuffix);

  pc::DosFiles& files = door.pc.files();
  pc::DosFiles::Handle handle;
  std::string opened = name;
  if (files.OpenRead(name, handle) != 0) {
    opened = kFallbackName;
    if (files.OpenRead(opened, handle) != 0)
      FatalStartError(door, "Configuration file, " + name + ", is missing!",
                      "neither it nor " + opened + " could be opened");
  }

  TextFileReader reader(files, handle);
  std::string line;
  for (int lineNumber = 1; reader.ReadLine(line); ++lineNumber) {
    if (IsSkipped(line)) continue;
    if (!ApplyLine(door.session, SplitLine(line))) {
      files.Close(handle);
      FatalStartError(door, "Invalid parameter",
                      opened + ", line " + std::to_string(lineNumber) + ": " + line);
    }
  }
  files.Close(handle);

  if (commandLine.startMode == StartMode::MaintenanceLogon)
    door.session.bbsType = kMaintenanceLogon;
  if (commandLine.startMode == StartMode::LocalLogon) door.session.bbsType = kLocal;
}

}  // namespace door
