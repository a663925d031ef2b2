#include "platform/host/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace host {
namespace {

Settings ReadFrom(const std::map<std::string, std::string>& environment) {
  return ReadSettings([&](const char* name) -> const char* {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  });
}

TEST(SettingsTest, ConsoleIsAutoUnlessTurnedOff) {
  const std::pair<std::optional<std::string>, ConsoleSetting> cases[] = {
      {std::nullopt, ConsoleSetting::Auto}, {"", ConsoleSetting::Auto},
      {"auto", ConsoleSetting::Auto},       {"AUTO", ConsoleSetting::Auto},
      {"none", ConsoleSetting::None},       {"None", ConsoleSetting::None},
  };
  for (const auto& [value, console] : cases) {
    std::map<std::string, std::string> environment;
    if (value) environment["PINBOD_CONSOLE"] = *value;
    Settings settings = ReadFrom(environment);
    EXPECT_EQ(settings.console, console) << value.value_or("(unset)");
    EXPECT_TRUE(settings.unrecognised.empty()) << value.value_or("(unset)");
  }
}

TEST(SettingsTest, UnknownConsoleCountsAsAutoAndIsKeptForAWarning) {
  Settings settings = ReadFrom({{"PINBOD_CONSOLE", "tty2"}});
  EXPECT_EQ(settings.console, ConsoleSetting::Auto);
  ASSERT_EQ(settings.unrecognised.size(), 1u);
  EXPECT_EQ(settings.unrecognised[0].name, "PINBOD_CONSOLE");
  EXPECT_EQ(settings.unrecognised[0].value, "tty2");
}

TEST(SettingsTest, ReadsTheProcessEnvironment) {
  const char* before = std::getenv("PINBOD_CONSOLE");
  std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  setenv("PINBOD_CONSOLE", "none", 1);
  EXPECT_EQ(ReadSettings().console, ConsoleSetting::None);
  if (saved) {
    setenv("PINBOD_CONSOLE", saved->c_str(), 1);
  } else {
    unsetenv("PINBOD_CONSOLE");
  }
}

}  // namespace
}  // namespace host
