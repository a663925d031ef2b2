#include "platform/host/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/host/ascii_case.h"
#include "platform/host/host_lines.h"

namespace host {

namespace {

// The names of the virtual PC's environment profiles (the PC maps each to its answers).
constexpr const char* kPcProfiles[] = {"dos6", "dos33", "desqview", "windows3",
                                       "nt",   "os2-1", "os2-2"};
// The drivers that can be resident behind INT 14h.
constexpr const char* kSerialDrivers[] = {"fossil", "digi", "none"};
// The forms of a COM port's line.
constexpr const char* kLineForms =
    "stdio, fd:N, tcp:HOST:PORT, any of these after telnet:, or a device's path such as "
    "/dev/ttyS0";
// What the callers' terminals can speak.
constexpr const char* kCallerCharsets[] = {"gb2312", "gbk", "utf8", "utf8-wide"};
// What a BBS writes its drop files' names in.
constexpr const char* kDropFileCharsets[] = {"auto", "gb2312", "gbk", "utf8"};
// Whether the sysop's view is drawn.
constexpr const char* kConsoleChoices[] = {"auto", "none"};
// What the sysop's terminal can be told to show.
constexpr const char* kConsoleCharsets[] = {"auto", "utf8", "gb2312", "gbk", "gb18030"};

// A value as it is matched: lower case, without '-' and '_'.
std::string Folded(std::string_view value) {
  std::string folded;
  for (char c : value)
    if (c != '-' && c != '_') folded += AsciiLower(c);
  return folded;
}

// "a, b or c".
std::string ChoiceList(std::span<const char* const> choices) {
  std::string list;
  for (size_t i = 0; i < choices.size(); ++i)
    list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + std::string(choices[i]);
  return list;
}

// A variable whose value is one of a few names, kept in the names' own spelling.
void ReadChoice(const EnvironmentLookup& lookup, const char* name,
                std::span<const char* const> choices, std::string& field, Settings& settings) {
  const char* value = lookup(name);
  if (value == nullptr || *value == '\0') return;
  std::string folded = Folded(value);
  auto match = std::find_if(choices.begin(), choices.end(),
                            [&](const char* choice) { return Folded(choice) == folded; });
  if (match != choices.end())
    field = *match;
  else
    settings.unrecognised.push_back({name, value, ChoiceList(choices)});
}

void ReadConsole(const EnvironmentLookup& lookup, Settings& settings) {
  std::string console = "auto";
  ReadChoice(lookup, "PINBOD_CONSOLE", kConsoleChoices, console, settings);
  if (console == "none") settings.console = ConsoleSetting::None;
}

// A variable taken as it is, unless empty.
void ReadText(const EnvironmentLookup& lookup, const char* name, std::string& field) {
  const char* value = lookup(name);
  if (value != nullptr && *value != '\0') field = value;
}

// A number of seconds, 1 to an hour.
void ReadSeconds(const EnvironmentLookup& lookup, const char* name, int& field,
                 Settings& settings) {
  constexpr long kLongest = 3600;
  const char* value = lookup(name);
  if (value == nullptr || *value == '\0') return;
  char* end = nullptr;
  long seconds = std::strtol(value, &end, 10);
  if (std::isdigit(static_cast<unsigned char>(*value)) && *end == '\0' && seconds >= 1 &&
      seconds <= kLongest)
    field = static_cast<int>(seconds);
  else
    settings.unrecognised.push_back({name, value, "a number of seconds from 1 to 3600"});
}

void ReadComPorts(const EnvironmentLookup& lookup, Settings& settings) {
  for (size_t port = 0; port < settings.com.size(); ++port) {
    std::string name = "PINBOD_COM" + std::to_string(port + 1);
    ReadText(lookup, name.c_str(), settings.com[port]);
    if (!settings.com[port].empty() && !LineSettingUnderstood(settings.com[port]))
      settings.unrecognised.push_back({name, settings.com[port], kLineForms});
  }
}

}  // namespace

Settings ReadSettings(const EnvironmentLookup& lookup) {
  Settings settings;
  ReadConsole(lookup, settings);
  ReadChoice(lookup, "PINBOD_PC", kPcProfiles, settings.pc, settings);
  ReadComPorts(lookup, settings);
  ReadChoice(lookup, "PINBOD_INT14", kSerialDrivers, settings.int14, settings);
  ReadText(lookup, "PINBOD_FOSSIL_ID", settings.fossilId);
  ReadText(lookup, "PINBOD_DIGI_ID", settings.digiId);
  ReadChoice(lookup, "PINBOD_CALLER_CHARSET", kCallerCharsets, settings.callerCharset, settings);
  ReadChoice(lookup, "PINBOD_CONSOLE_CHARSET", kConsoleCharsets, settings.consoleCharset, settings);
  ReadChoice(lookup, "PINBOD_DROPFILE_CHARSET", kDropFileCharsets, settings.dropFileCharset,
             settings);
  ReadText(lookup, "PINBOD_LOG", settings.log);
  ReadSeconds(lookup, "PINBOD_LINE_STALL", settings.lineStallSeconds, settings);
  ReadSeconds(lookup, "PINBOD_LOCK_WAIT", settings.lockWaitSeconds, settings);
  return settings;
}

std::string UnrecognisedSettingText(const UnrecognisedSetting& setting) {
  return setting.name + "=" + setting.value + " is not understood: " + setting.name + " takes " +
         setting.choices;
}

Settings ReadSettings() {
  return ReadSettings(std::getenv);
}

void TakeComLineOptions(std::vector<std::string>& arguments, Settings& settings) {
  std::erase_if(arguments, [&settings](const std::string& argument) {
    constexpr std::string_view kOption = "--comN=";
    if (argument.size() < kOption.size() || !argument.starts_with("--") ||
        Folded(argument.substr(2, 3)) != "com" || argument[6] != '=')
      return false;
    size_t port = static_cast<size_t>(argument[5] - '1');
    if (port >= settings.com.size()) return false;
    std::string line = argument.substr(kOption.size());
    if (line.empty()) return true;
    settings.com[port] = line;
    settings.comOnCommandLine[port] = true;
    // What the environment said of the port no longer counts, right or wrong.
    std::string variable = "PINBOD_COM" + std::to_string(port + 1);
    std::erase_if(settings.unrecognised,
                  [&variable](const UnrecognisedSetting& bad) { return bad.name == variable; });
    if (!LineSettingUnderstood(line))
      settings.unrecognised.push_back({"--com" + std::to_string(port + 1), line, kLineForms});
    return true;
  });
}

}  // namespace host
