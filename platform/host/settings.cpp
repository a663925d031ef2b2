#include "platform/host/settings.h"

#include <strings.h>

#include <cstdlib>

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

void ReadPc(const EnvironmentLookup& lookup, Settings& settings) {
  constexpr const char* kName = "PINBOD_PC";
  const char* value = lookup(kName);
  if (value == nullptr || *value == '\0') return;
  for (const char* profile : kPcProfiles) {
    if (SameText(value, profile)) {
      settings.pc = profile;
      return;
    }
  }
  settings.unrecognised.push_back({kName, value});
}

}  // namespace

Settings ReadSettings(const EnvironmentLookup& lookup) {
  Settings settings;
  ReadConsole(lookup, settings);
  ReadPc(lookup, settings);
  return settings;
}

Settings ReadSettings() {
  return ReadSettings(std::getenv);
}

}  // namespace host
