#include "platform/host/settings.h"

#include <strings.h>

#include <cstdlib>
#include <span>
#include <string>

namespace host {

namespace {

bool SameText(const char* a, const char* b) {
  return strcasecmp(a, b) == 0;
}

void ReadConsole(const EnvironmentLookup& lookup, Settings& settings) {
  constexpr const char* kName = "PINBOD_CONSOLE";
  const char* value = lookup(kName);
  if (value == nullptr || *value == '\0' || SameText(value, "auto")) return;
  if (SameText(value, "none")) {
    settings.console = ConsoleSetting::None;
    return;
  }
  settings.unrecognised.push_back({kName, value});
}

// The names of the virtual PC's environment profiles (the PC maps each to its answers).
constexpr const char* kPcProfiles[] = {"dos6", "dos33", "desqview", "windows3",
                                       "nt",   "os2-1", "os2-2"};
// The drivers that can be resident behind INT 14h.
constexpr const char* kSerialDrivers[] = {"fossil", "digi", "none"};
// What the callers' terminals can speak.
constexpr const char* kCallerCharsets[] = {"gb2312", "utf8"};
// What the sysop's terminal can be told to show.
constexpr const char* kConsoleCharsets[] = {"auto", "utf8"};

// A variable whose value is one of a few names, kept in the names' own case.
void ReadChoice(const EnvironmentLookup& lookup, const char* name,
                std::span<const char* const> choices, std::string& field, Settings& settings) {
  const char* value = lookup(name);
  if (value == nullptr || *value == '\0') return;
  for (const char* choice : choices) {
    if (SameText(value, choice)) {
      field = choice;
      return;
    }
  }
  settings.unrecognised.push_back({name, value});
}

// A variable taken as it is, unless empty.
void ReadText(const EnvironmentLookup& lookup, const char* name, std::string& field) {
  const char* value = lookup(name);
  if (value != nullptr && *value != '\0') field = value;
}

void ReadComPorts(const EnvironmentLookup& lookup, Settings& settings) {
  for (size_t port = 0; port < settings.com.size(); ++port) {
    std::string name = "PINBOD_COM" + std::to_string(port + 1);
    ReadText(lookup, name.c_str(), settings.com[port]);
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
  return settings;
}

Settings ReadSettings() {
  return ReadSettings(std::getenv);
}

}  // namespace host
