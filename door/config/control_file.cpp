#include "door/config/control_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "door/comm/fossil_port.h"
#include "door/comm/port_back_end.h"
#include "door/config/drop_file_formats.h"
#include "door/state/door.h"
#include "door/state/fatal_start_error.h"
#include "door/text/dos_error_text.h"
#include "door/text/dos_text_reader.h"
#include "door/text/parse_number.h"
#include "door/text/text.h"
#include "platform/pc/machine.h"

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
  // The blank test comes first, so line[0] is never read from an empty line. A semicolon counts in
  // the first two columns only: " ;x" is a comment, "  ;x" is not.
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
    // Moves to the word's real end even if it was cut at kWordLimit, so the cut-off tail is not
    // taken for the next word. Words the line lacks stay empty.
    at = end;
  }
  size_t afterWord = line.find(' ', line.find_first_not_of(' '));
  size_t restStart = afterWord == npos ? npos : line.find_first_not_of(' ', afterWord);
  if (restStart != npos) {
    // Trailing blanks go, inner ones stay: "BBSNAME  My Board " leaves "My Board".
    size_t restEnd = line.find_last_not_of(' ') + 1;
    parts.rest = line.substr(restStart, std::min(restEnd - restStart, kWordLimit));
  }
  return parts;
}

// The sysop's own log-on reads no drop file, so it has no row among the formats.
constexpr std::string_view kLocalLogonWord = "LOCAL";

std::optional<BbsType> BbsTypeOfWord(std::string_view word) {
  if (word == kLocalLogonWord) return kLocal;
  if (const DropFileFormat* format = FormatOfWord(word)) return format->type;
  return std::nullopt;
}

// PORT1 to PORT4 give their number, any other word 0.
int PortKeywordNumber(std::string_view keyword) {
  // The length test guarantees that keyword[4] exists; "PORT3" gives 3, while "PORT" and "PORT12"
  // give 0.
  if (keyword.size() != 5 || !keyword.starts_with("PORT")) return 0;
  return keyword[4] >= '1' && keyword[4] <= '4' ? keyword[4] - '0' : 0;
}

// The number a word holds, when it is one from `low` to `high`.
std::optional<int32_t> NumberIn(std::string_view word, int32_t low, int32_t high) {
  std::optional<int32_t> number = ReadNumber(word);
  if (number && (*number < low || *number > high)) return std::nullopt;
  return number;
}

// What is wrong with a line, and whether a session can go on without it.
struct LineFault {
  std::string what;
  bool stopsSession = false;
};

std::optional<LineFault> Ignored(std::string what) {
  return LineFault{std::move(what) + "; the line is ignored", false};
}

std::string NumberRange(int32_t low, int32_t high) {
  return "a number from " + std::to_string(low) + " to " + std::to_string(high);
}

// A field whose value is a number: taken when the word is one in its range; false, and
// the field keeps what it had (a default, an earlier line, a switch), when it is not. A
// number the door cannot read never means 0, which for MAXTIME is a session over at once.
template <typename Field>
bool TakeNumber(Field& field, std::string_view word, int32_t low, int32_t high) {
  std::optional<int32_t> number = NumberIn(word, low, high);
  if (number) field = static_cast<Field>(*number);
  return number.has_value();
}

template <typename Field>
std::optional<LineFault> TakeKeywordNumber(Field& field, std::string_view word, int32_t low,
                                           int32_t high) {
  if (TakeNumber(field, word, low, high)) return std::nullopt;
  return Ignored("not " + NumberRange(low, high));
}

// The highest COM port the door has a line for.
constexpr int32_t kLastComPort = 4;

// Applies one line; what is wrong with it when the door cannot take it as it stands.
std::optional<LineFault> ApplyLine(SessionConfig& config, const ControlLine& line) {
  const std::string& keyword = line.words[0];
  const std::string& value = line.words[1];
  if (keyword == "SYSOPFIRST") {
    config.control.sysopFirstName = line.rest;
  } else if (keyword == "SYSOPLAST") {
    config.control.sysopLastName = line.rest;
  } else if (keyword == "BBSNAME") {
    config.control.bbsName = line.rest;
  } else if (keyword == "BBSTYPE") {
    std::optional<BbsType> type = BbsTypeOfWord(value);
    if (!type) return LineFault{"not a BBS type the door knows (see pinbod.ctl(5))", true};
    config.control.bbsType = *type;
  } else if (keyword == "STATUS") {
    if (value != "ON" && value != "OFF") return LineFault{"not ON or OFF", true};
    config.control.statusLineOn = value == "ON";
  } else if (const PortBackEnd* named = BackEndNamed(keyword)) {
    config.control.portBackEnd = &PreferredBackEnd(*config.control.portBackEnd, *named);
  } else if (keyword == "XFOSSIL") {
    config.control.portBackEnd = &PreferredBackEnd(*config.control.portBackEnd, kFossilPort);
    config.control.extendedFossil = true;
  } else if (keyword == "LOCKBAUD") {
    return TakeKeywordNumber(config.control.lockedBaud, value, 0, INT32_MAX);
  } else if (int port = PortKeywordNumber(keyword); port != 0) {
    std::optional<int32_t> base = NumberIn("$" + value, 0, UINT16_MAX);
    std::optional<int32_t> irq = NumberIn(line.words[2], 0, 15);
    if (!base || !irq)
      return Ignored("not a base address in hexadecimal (3F8) and an interrupt line from 0 to 15");
    config.ports.base[port - 1] = static_cast<uint16_t>(*base);
    config.ports.irq[port - 1] = static_cast<uint8_t>(*irq);
  } else if (keyword == "STATFORE") {
    return TakeKeywordNumber(config.control.statusFore, value, 0, 31);
  } else if (keyword == "STATBACK") {
    return TakeKeywordNumber(config.control.statusBack, value, 0, 7);
  } else if (keyword == "MAXTIME") {
    return TakeKeywordNumber(config.control.maxTime, value, 1, INT16_MAX);
  } else if (keyword == "COLOR") {
    config.control.localColour = true;
  } else if (keyword == "MONO") {
    config.control.localColour = false;
  } else if (keyword == "COLOR1") {
    config.control.colour1Flag = true;
  } else if (keyword == "COMPORT") {
    return TakeKeywordNumber(config.control.comPort, value, 0, kLastComPort);
  } else if (keyword == "PAUSECODE") {
    config.control.pauseCode = line.rest;
  } else if (!keyword.starts_with(';')) {  // "  ;..." reads as a comment, as it was meant
    return Ignored("no such keyword");
  }
  return std::nullopt;
}

// The records the control file and the switches fill, as they are before either is read.
// The port table is not among them: the session start-up copies it from the driver.
void SetDefaults(SessionConfig& config) {
  config.control = {};
  config.switches = {};
}

// An empty /P value means the current directory, not the root "\".
std::string DropPath(const std::string& value) {
  // "C:\BBS" becomes "C:\BBS\", so a file name can be appended directly; back() is reached only
  // when the value is not empty.
  if (value.empty() || value.back() == '\\') return value;
  return value + '\\';
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& parameters, SessionConfig& config) {
  CommandLine commandLine;
  config.switches.dropPath.clear();
  for (const std::string& parameter : parameters) {
    std::string text = UpperCaseText(parameter);
    if (text.size() < 2 || text[0] != '/') continue;
    std::string value = text.substr(2);
    // A switch with a number the door cannot take is ignored, as a control-file line is.
    auto take = [&](auto& field, int32_t low, int32_t high) {
      if (!TakeNumber(field, value, low, high))
        commandLine.faults.push_back(parameter + ": not " + NumberRange(low, high) +
                                     "; the switch is ignored");
    };
    switch (text[1]) {
      case 'B':
        take(config.control.lockedBaud, 0, INT32_MAX);
        break;
      case 'C':
        take(config.control.comPort, 0, kLastComPort);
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
        take(config.switches.nodeNumber, 0, UINT8_MAX);
        break;
      case 'P':
        config.switches.dropPath = DropPath(value);
        break;
      case 'R':
        config.switches.ripRequest = RipRequest::Forced;
        break;
      case 'V':
        config.switches.localScreenOff = true;
        break;
      case 'W':
        config.switches.networkIdle = true;
        break;
      default:
        commandLine.faults.push_back(parameter + ": no such switch; it is ignored");
        break;
    }
  }
  return commandLine;
}

// Puts the suffix between base name and extension: "C:\DOOR\GAME.CTL" with "2" gives
// "C:\DOOR\GAME2.CTL". With no suffix the name comes back uncut.
std::string SuffixedFileName(const std::string& fileName, const std::string& suffix) {
  if (suffix.empty()) return fileName;
  std::string name = fileName.substr(0, kNameLimit);
  size_t directoryEnd = name.find_last_of("\\:/");
  directoryEnd = directoryEnd == npos ? 0 : directoryEnd + 1;
  size_t dot = name.find_last_of('.');
  // A dot inside a directory name is no extension: in "C:\DOOR.1\GAME" the last dot lies before
  // directoryEnd, so dot moves to the end of the name and the extension is empty.
  if (dot == npos || dot < directoryEnd) dot = name.size();
  std::string baseName = name.substr(directoryEnd, std::min(dot - directoryEnd, kBaseNameLimit));
  std::string extension = name.substr(dot, kExtensionLimit);
  return name.substr(0, directoryEnd) + baseName + suffix + extension;
}

ControlFileReading ParseControlFile(Door& door, const std::string& fileName) {
  ControlFileReading reading;
  SetDefaults(door.config);
  CommandLine commandLine = ParseCommandLine(door.pc.parameters(), door.config);
  for (std::string& fault : commandLine.faults)
    reading.problems.push_back({"command line", std::move(fault), false});
  reading.name = SuffixedFileName(fileName, commandLine.controlSuffix);

  pc::DosFiles& files = door.pc.files();
  pc::DosFiles::Handle handle;
  reading.opened = reading.name;
  if (files.OpenRead(reading.name, handle) != 0) {
    reading.opened = kFallbackName;
    if (files.OpenRead(reading.opened, handle) != 0) {
      reading.opened.clear();
      return reading;
    }
  }

  DosTextReader reader(files, handle);
  std::string line;
  for (int lineNumber = 1; reader.NextLine(line); ++lineNumber) {
    if (IsSkipped(line)) continue;
    if (std::optional<LineFault> fault = ApplyLine(door.config, SplitLine(line)))
      reading.problems.push_back({reading.opened + ", line " + std::to_string(lineNumber),
                                  line + ": " + fault->what, fault->stopsSession});
  }
  files.Close(handle);
  reading.readError = reader.error();

  if (commandLine.startMode == StartMode::MaintenanceLogon)
    door.config.control.bbsType = kMaintenanceLogon;
  if (commandLine.startMode == StartMode::LocalLogon) door.config.control.bbsType = kLocal;
  return reading;
}

void ControlFileMissing(Door& door, const ControlFileReading& reading) {
  FatalStartError(door, kControlFileFaulty, "Configuration file, " + reading.name + ", is missing!",
                  std::string("neither it nor ") + kFallbackName + " could be opened");
}

void ControlFileUnreadable(Door& door, const ControlFileReading& reading) {
  FatalStartError(door, kControlFileFaulty,
                  "Configuration file, " + reading.opened + ", could not be read!",
                  FileErrorLine(reading.opened, reading.readError));
}

void ReadControlFile(Door& door, const std::string& fileName) {
  ControlFileReading reading = ParseControlFile(door, fileName);
  if (reading.opened.empty()) ControlFileMissing(door, reading);
  if (reading.readError != 0) ControlFileUnreadable(door, reading);
  for (const SetUpProblem& problem : reading.problems) {
    if (problem.stopsSession) {
      FatalStartError(door, kControlFileFaulty, "Invalid parameter",
                      problem.where + ": " + problem.what);
    }
  }
  for (const SetUpProblem& problem : reading.problems)
    door.pc.report().Notice(problem.where + ": " + problem.what);
}

}  // namespace door
