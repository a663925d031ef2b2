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

}  // namespace

Settings ReadSettings(const EnvironmentLookup& lookup) {
  Settings settings;
  ReadConsole(lookup, settings);
  return settings;
}

Settings ReadSettings() {
  return ReadSettings(std::getenv);
}

}  // namespace host
