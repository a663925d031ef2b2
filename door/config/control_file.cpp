#include "door/config/control_file.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "door/config/fatal_start_error.h"
#include "door/door.h"
#include "door/text/dos_error_text.h"
#include "door/text/dos_text_reader.h"
#include "door/text/parse_number.h"
#include "door/text/text.h"

namespace door {

namespace {

constexpr size_t kWordLimit = 80;
constexpr size_t kNameLimit = 79;
constexpr size_t kBaseNameLimit = 8;
constexpr size_t kExtensionLimit = 4;  // the dot included
constexpr size_t kSuffixLimit = 2;
constexpr char kFallbackName[] = "ravkit.ctl";
constexpr auto npos = std::string_view::npos;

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
  BbsType code;
};

constexpr BbsTypeWord kBbsTypeWords[] = {
    {"LOCAL", kLocal},   {"QUICK", kQuick},     {"PCB12", kPcb12},       {"WWIV", kWwiv},
    {"PCB15", kPcb15},   {"RBBS", kRbbs},       {"PHOENIX", kPhoenix},   {"DORINFO1", kDorinfo1},
    {"PCB14", kPcb14},   {"DOORSYS", kDoorSys}, {"SPITFIRE", kSpitfire}, {"2AM", kTwoAm},
    {"TRIBBS", kTriBbs}, {"DOOR32", kDoor32},
};

// PORT1 to PORT4 give their number, any other word 0.
int PortKeywordNumber(std::string_view keyword) {
  if (keyword.size() != 5 || !keyword.starts_with("PORT")) return 0;
  return keyword[4] >= '1' && keyword[4] <= '4' ? keyword[4] - '0' : 0;
}

// False when a BBSTYPE or STATUS value is not recognised.
bool ApplyLine(SessionConfig& config, const ControlLine& line) {
  const std::string& keyword = line.words[0];
  const std::string& value = line.words[1];
  if (keyword == "SYSOPFIRST") {
    config.sysopFirstName = line.rest;
  } else if (keyword == "SYSOPLAST") {
    config.sysopLastName = line.rest;
  } else if (keyword == "BBSNAME") {
    config.bbsName = line.rest;
  } else if (keyword == "BBSTYPE") {
    auto found = std::find_if(std::begin(kBbsTypeWords), std::end(kBbsTypeWords),
                              [&](const BbsTypeWord& type) { return type.word == value; });
    if (found == std::end(kBbsTypeWords)) return false;
    config.bbsType = found->code;
  } else if (keyword == "STATUS") {
    if (value != "ON" && value != "OFF") return false;
    config.statusLineOn = value == "ON";
  } else if (keyword == "DIGI") {
    config.useDigi = true;
  } else if (keyword == "FOSSIL") {
    config.useFossil = true;
  } else if (keyword == "XFOSSIL") {
    config.useFossil = true;
    config.extendedFossil = true;
  } else if (keyword == "LOCKBAUD") {
    config.lockedBaud = static_cast<uint32_t>(ParseNumber(value));
  } else if (int port = PortKeywordNumber(keyword); port != 0) {
    config.ports.base[port - 1] = static_cast<uint16_t>(ParseNumber("$" + value));
    config.ports.irq[port - 1] = static_cast<uint8_t>(ParseNumber(line.words[2]));
  } else if (keyword == "STATFORE") {
    config.statusFore = static_cast<uint8_t>(ParseNumber(value));
  } else if (keyword == "STATBACK") {
    config.statusBack = static_cast<uint8_t>(ParseNumber(value));
  } else if (keyword == "MAXTIME") {
    config.maxTime = static_cast<uint16_t>(ParseNumber(value));
  } else if (keyword == "COLOR") {
    config.localColour = true;
  } else if (keyword == "MONO") {
    config.localColour = false;
  } else if (keyword == "COLOR1") {
    config.colour1Flag = true;
  } else if (keyword == "COMPORT") {
    config.comPort = static_cast<uint8_t>(ParseNumber(value));
  } else if (keyword == "PAUSECODE") {
    config.pauseCode = line.rest;
  }
  return true;
}

// The fields the control file and the switches fill, as they are before either is read.
// The port table is not among them: the session start-up copies it from the driver.
void SetDefaults(SessionConfig& config) {
  const SessionConfig defaults;
  config.bbsType = defaults.bbsType;
  config.sysopFirstName = defaults.sysopFirstName;
  config.sysopLastName = defaults.sysopLastName;
  config.bbsName = defaults.bbsName;
  config.pauseCode = defaults.pauseCode;
  config.maxTime = defaults.maxTime;
  config.localColour = defaults.localColour;
  config.colour1Flag = defaults.colour1Flag;
  config.statusLineOn = defaults.statusLineOn;
  config.statusFore = defaults.statusFore;
  config.statusBack = defaults.statusBack;
  config.useFossil = defaults.useFossil;
  config.extendedFossil = defaults.extendedFossil;
  config.useDigi = defaults.useDigi;
  config.comPort = defaults.comPort;
  config.lockedBaud = defaults.lockedBaud;
  config.nodeNumber = defaults.nodeNumber;
  config.dropPath = defaults.dropPath;
  config.ripRequest = defaults.ripRequest;
  config.localScreenOff = defaults.localScreenOff;
  config.networkIdle = defaults.networkIdle;
}

// An empty /P value means the current directory, not the root "\".
std::string DropPath(const std::string& value) {
  if (value.empty() || value.back() == '\\') return value;
  return value + '\\';
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& parameters, SessionConfig& config) {
  CommandLine commandLine;
  config.dropPath.clear();
  for (const std::string& parameter : parameters) {
    std::string text = UpperCaseText(parameter);
    if (text.size() < 2 || text[0] != '/') continue;
    std::string value = text.substr(2);
    switch (text[1]) {
      case 'B':
        config.lockedBaud = static_cast<uint32_t>(ParseNumber(value));
        break;
      case 'C':
        config.comPort = static_cast<uint8_t>(ParseNumber(value));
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
        config.nodeNumber = static_cast<uint8_t>(ParseNumber(value));
        break;
      case 'P':
        config.dropPath = DropPath(value);
        break;
      case 'R':
        config.ripRequest = RipRequest::Forced;
        break;
      case 'V':
        config.localScreenOff = true;
        break;
      case 'W':
        config.networkIdle = true;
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
  SetDefaults(door.config);
  CommandLine commandLine = ParseCommandLine(door.pc.parameters(), door.config);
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

  DosTextReader reader(files, handle);
  std::string line;
  for (int lineNumber = 1; reader.NextLine(line); ++lineNumber) {
    if (IsSkipped(line)) continue;
    if (!ApplyLine(door.config, SplitLine(line))) {
      files.Close(handle);
      FatalStartError(door, "Invalid parameter",
                      opened + ", line " + std::to_string(lineNumber) + ": " + line);
    }
  }
  files.Close(handle);
  // A control file cut short by a failing disk is no control file: its lines are not
  // taken as all there is (a session would quietly become local).
  if (int error = reader.error())
    FatalStartError(door, "Configuration file, " + opened + ", could not be read!",
                    FileErrorLine(opened, error));

  if (commandLine.startMode == StartMode::MaintenanceLogon) door.config.bbsType = kMaintenanceLogon;
  if (commandLine.startMode == StartMode::LocalLogon) door.config.bbsType = kLocal;
}

}  // namespace door
