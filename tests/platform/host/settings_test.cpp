#include "platform/host/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {
namespace {

// A missing name gives nullptr, as getenv does, while an empty value gives an empty string, so
// both cases can be tested. The pointers lead into the map, which outlives the call.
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
    // Skipped for nullopt, so that row tests a variable that is absent, not one that is empty.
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
  // The value is kept as it was given, so the warning can show the user's own text.
  EXPECT_EQ(settings.unrecognised[0].value, "tty2");
}

TEST(SettingsTest, PcProfileIsDos6UnlessAnotherIsNamed) {
  // Matching ignores case and treats dashes and underscores loosely, but the result is always the
  // canonical name: OS2_1 gives os2-1, which has a dash, and Windows-3 gives windows3, which has
  // none.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "dos6"},
      {"", "dos6"},
      {"dos6", "dos6"},
      {"dos33", "dos33"},
      {"DESQview", "desqview"},
      {"windows3", "windows3"},
      {"NT", "nt"},
      {"os2-1", "os2-1"},
      {"OS2-2", "os2-2"},
      {"OS2_1", "os2-1"},
      {"Windows-3", "windows3"},
      {"DOS-33", "dos33"},
  };
  for (const auto& [value, pc] : cases) {
    std::map<std::string, std::string> environment;
    if (value) environment["PINBOD_PC"] = *value;
    Settings settings = ReadFrom(environment);
    EXPECT_EQ(settings.pc, pc) << value.value_or("(unset)");
    EXPECT_TRUE(settings.unrecognised.empty()) << value.value_or("(unset)");
  }
}

TEST(SettingsTest, UnknownPcProfileCountsAsDos6AndIsKeptForAWarning) {
  // os2 is only the beginning of two valid names and must not be taken for either.
  Settings settings = ReadFrom({{"PINBOD_PC", "os2"}, {"PINBOD_CONSOLE", "tty2"}});
  EXPECT_EQ(settings.pc, "dos6");
  ASSERT_EQ(settings.unrecognised.size(), 2u);
  // The order is fixed too: the console entry comes before the PC entry, whatever order the
  // variables are listed in above.
  EXPECT_EQ(settings.unrecognised[1].name, "PINBOD_PC");
  EXPECT_EQ(settings.unrecognised[1].value, "os2");
}

TEST(SettingsTest, ComPortsAreUnsetUnlessNamed) {
  Settings settings = ReadFrom({{"PINBOD_COM1", "stdio"},
                                {"PINBOD_COM2", ""},
                                {"PINBOD_COM3", "fd:5"},
                                {"PINBOD_COM5", "/dev/ttyUSB0"}});
  const std::array<std::string, 4> expected = {"stdio", "", "fd:5", ""};
  EXPECT_EQ(settings.com, expected);
  EXPECT_TRUE(settings.unrecognised.empty());
}

TEST(SettingsTest, ComLinesOnTheCommandLineWinAndLeaveTheOtherArguments) {
  Settings settings = ReadFrom({{"PINBOD_COM1", "stdio"}, {"PINBOD_COM2", "fd:3"}});
  std::vector<std::string> arguments = {"-r",          "--com1=tcp:127.0.0.1:5001",
                                        "/P/srv/node", "--COM3=telnet:fd:4",
                                        "--com2=",     "--com5=stdio",
                                        "--com1",      "com1=stdio",
                                        "/N2"};
  TakeComLineOptions(arguments, settings);
  const std::array<std::string, 4> lines = {"tcp:127.0.0.1:5001", "fd:3", "telnet:fd:4", ""};
  EXPECT_EQ(settings.com, lines);
  const std::vector<std::string> left = {"-r",     "/P/srv/node", "--com5=stdio",
                                         "--com1", "com1=stdio",  "/N2"};
  EXPECT_EQ(arguments, left);
  EXPECT_TRUE(settings.unrecognised.empty());
}

TEST(SettingsTest, AComLineOnTheCommandLineIsCheckedAndReplacesTheEnvironmentsVerdict) {
  Settings settings = ReadFrom({{"PINBOD_COM1", "telnet:bogus"}, {"PINBOD_COM2", "ttyS1"}});
  ASSERT_EQ(settings.unrecognised.size(), 2u);
  std::vector<std::string> arguments = {"--com1=stdio", "--com3=tcp:nohost"};
  TakeComLineOptions(arguments, settings);
  ASSERT_EQ(settings.unrecognised.size(), 2u);
  EXPECT_EQ(settings.unrecognised[0].name, "PINBOD_COM2");
  EXPECT_EQ(UnrecognisedSettingText(settings.unrecognised[1]),
            "--com3=tcp:nohost is not understood: --com3 takes stdio, fd:N, tcp:HOST:PORT, any of "
            "these after telnet:, or a device's path such as /dev/ttyS0");
}

// A line setting of no known form is a typing slip: the door stops before it starts,
// rather than failing to open the port (a connection tried for 3 s) once a caller waits.
TEST(SettingsTest, ALineSettingOfNoKnownFormIsNotUnderstood) {
  const std::pair<const char*, bool> cases[] = {
      {"stdio", true},
      {"STDIO", true},
      {"telnet:stdio", true},
      {"fd:4", true},
      {"telnet:fd:4", true},
      {"fd:x", false},
      {"fd:", false},
      {"fd:-1", false},
      {"tcp:127.0.0.1:23", true},
      {"tcp:[::1]:23", true},
      {"telnet:tcp:bbs:23", true},
      {"tcp:nohost", false},
      {"tcp::23", false},
      {"tcp:host:", false},
      {"telnet:bogus", false},
      {"telnet:/dev/ttyS0", false},
      {"/dev/ttyUSB0", true},
      {"ttyS0", false},
  };
  for (auto [value, understood] : cases) {
    Settings settings = ReadFrom({{"PINBOD_COM2", value}});
    EXPECT_EQ(settings.unrecognised.empty(), understood) << value;
    if (!understood && !settings.unrecognised.empty()) {
      EXPECT_EQ(UnrecognisedSettingText(settings.unrecognised[0]),
                "PINBOD_COM2=" + std::string(value) +
                    " is not understood: PINBOD_COM2 takes stdio, fd:N, tcp:HOST:PORT, any of "
                    "these after telnet:, or a device's path such as /dev/ttyS0");
    }
  }
}

TEST(SettingsTest, SerialDriverIsTheFossilUnlessAnotherIsNamed) {
  // None is a choice of its own here, distinct from an empty value, which gives the fossil.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "fossil"}, {"", "fossil"},   {"FOSSIL", "fossil"},
      {"digi", "digi"},         {"None", "none"},
  };
  for (const auto& [value, int14] : cases) {
    std::map<std::string, std::string> environment;
    if (value) environment["PINBOD_INT14"] = *value;
    Settings settings = ReadFrom(environment);
    EXPECT_EQ(settings.int14, int14) << value.value_or("(unset)");
    EXPECT_TRUE(settings.unrecognised.empty()) << value.value_or("(unset)");
  }
}

TEST(SettingsTest, UnknownSerialDriverCountsAsTheFossilAndIsKeptForAWarning) {
  Settings settings = ReadFrom({{"PINBOD_INT14", "x00"}});
  EXPECT_EQ(settings.int14, "fossil");
  ASSERT_EQ(settings.unrecognised.size(), 1u);
  EXPECT_EQ(settings.unrecognised[0].name, "PINBOD_INT14");
  EXPECT_EQ(settings.unrecognised[0].value, "x00");
}

TEST(SettingsTest, CallersSpeakGb2312UnlessUtf8IsNamed) {
  // The hyphen and the underscore are optional in either name, so UTF-8, Utf_8 and utf8 all give
  // utf8, and GB-2312 gives gb2312.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "gb2312"}, {"", "gb2312"},    {"GB2312", "gb2312"},
      {"utf8", "utf8"},         {"UTF8", "utf8"},  {"UTF-8", "utf8"},
      {"utf-8", "utf8"},        {"Utf_8", "utf8"}, {"GB-2312", "gb2312"},
  };
  for (const auto& [value, charset] : cases) {
    std::map<std::string, std::string> environment;
    if (value) environment["PINBOD_CALLER_CHARSET"] = *value;
    Settings settings = ReadFrom(environment);
    EXPECT_EQ(settings.callerCharset, charset) << value.value_or("(unset)");
    EXPECT_TRUE(settings.unrecognised.empty()) << value.value_or("(unset)");
  }
}

TEST(SettingsTest, UnknownCallerCharsetCountsAsGb2312AndIsKeptForAWarning) {
  // A real character set that is not one of the two choices is still reported, and the default is
  // used.
  Settings settings = ReadFrom({{"PINBOD_CALLER_CHARSET", "big5"}});
  EXPECT_EQ(settings.callerCharset, "gb2312");
  ASSERT_EQ(settings.unrecognised.size(), 1u);
  EXPECT_EQ(settings.unrecognised[0].name, "PINBOD_CALLER_CHARSET");
  EXPECT_EQ(settings.unrecognised[0].value, "big5");
}

// The limits of the door's waits: whole seconds from 1 to an hour; anything else keeps
// the default and is kept for the start-up error.
TEST(SettingsTest, WaitLimitsAreSecondsFromOneToAnHour) {
  struct Case {
    std::optional<std::string> value;
    int seconds;  // what both limits become
    bool understood;
  };
  const Case cases[] = {
      {std::nullopt, -1, true}, {"", -1, true},      {"1", 1, true},    {"3600", 3600, true},
      {"0", -1, false},         {"3601", -1, false}, {"-5", -1, false}, {"2s", -1, false},
      {" 5", -1, false},        {"five", -1, false}, {"+5", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    std::map<std::string, std::string> environment;
    if (c.value) environment = {{"PINBOD_LINE_STALL", *c.value}, {"PINBOD_LOCK_WAIT", *c.value}};
    Settings settings = ReadFrom(environment);
    EXPECT_EQ(settings.lineStallSeconds, c.seconds < 0 ? 60 : c.seconds);
    EXPECT_EQ(settings.lockWaitSeconds, c.seconds < 0 ? 30 : c.seconds);
    EXPECT_EQ(settings.unrecognised.size(), c.understood ? 0u : 2u);
  }
  EXPECT_EQ(UnrecognisedSettingText(ReadFrom({{"PINBOD_LINE_STALL", "0"}}).unrecognised.at(0)),
            "PINBOD_LINE_STALL=0 is not understood: PINBOD_LINE_STALL takes a number of seconds "
            "from 1 to 3600");
}

// Every value not understood is kept with the values its variable takes, for the start-up
// error that names them.
TEST(SettingsTest, AValueNotUnderstoodIsNamedWithTheValuesItsVariableTakes) {
  const std::pair<std::string, std::string> cases[] = {
      {"PINBOD_CONSOLE",
       "PINBOD_CONSOLE=tty2 is not understood: PINBOD_CONSOLE takes auto or none"},
      {"PINBOD_PC",
       "PINBOD_PC=tty2 is not understood: PINBOD_PC takes dos6, dos33, desqview, windows3, nt, "
       "os2-1 or os2-2"},
      {"PINBOD_INT14",
       "PINBOD_INT14=tty2 is not understood: PINBOD_INT14 takes fossil, digi or none"},
      {"PINBOD_CALLER_CHARSET",
       "PINBOD_CALLER_CHARSET=tty2 is not understood: PINBOD_CALLER_CHARSET takes gb2312, gbk, "
       "utf8 "
       "or utf8-wide"},
      {"PINBOD_CONSOLE_CHARSET",
       "PINBOD_CONSOLE_CHARSET=tty2 is not understood: PINBOD_CONSOLE_CHARSET takes auto, utf8, "
       "gb2312, gbk or gb18030"},
  };
  for (const auto& [name, text] : cases) {
    Settings settings = ReadFrom({{name, "tty2"}});
    ASSERT_EQ(settings.unrecognised.size(), 1u) << name;
    EXPECT_EQ(UnrecognisedSettingText(settings.unrecognised[0]), text);
  }
}

TEST(SettingsTest, TheSessionLogIsOffUnlessNamed) {
  // An empty path is what stands for no log.
  EXPECT_EQ(ReadFrom({}).log, "");
  EXPECT_EQ(ReadFrom({{"PINBOD_LOG", "/var/log/pinbod.log"}}).log, "/var/log/pinbod.log");
}

TEST(SettingsTest, SysopsTerminalFollowsTheLocaleUnlessUtf8IsNamed) {
  // The default here is auto, unlike the callers' character set, whose default is a fixed one.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "auto"}, {"", "auto"}, {"Auto", "auto"}, {"utf8", "utf8"}, {"UTF8", "utf8"},
  };
  for (const auto& [value, charset] : cases) {
    std::map<std::string, std::string> environment;
    if (value) environment["PINBOD_CONSOLE_CHARSET"] = *value;
    Settings settings = ReadFrom(environment);
    EXPECT_EQ(settings.consoleCharset, charset) << value.value_or("(unset)");
    EXPECT_TRUE(settings.unrecognised.empty()) << value.value_or("(unset)");
  }
  // An unknown value falls back to auto and leaves one entry, as with the other choices.
  Settings unknown = ReadFrom({{"PINBOD_CONSOLE_CHARSET", "latin1"}});
  EXPECT_EQ(unknown.consoleCharset, "auto");
  ASSERT_EQ(unknown.unrecognised.size(), 1u);
  EXPECT_EQ(unknown.unrecognised[0].name, "PINBOD_CONSOLE_CHARSET");
}

TEST(SettingsTest, DriverIdentificationsAreTakenAsTheyAre) {
  EXPECT_EQ(ReadFrom({}).fossilId, "");
  EXPECT_EQ(ReadFrom({}).digiId, "");
  // These are free text, not choices: case and inner spaces stay, and so does the space at the end
  // of the first one. Trimming or folding them would fail the comparisons below.
  Settings settings =
      ReadFrom({{"PINBOD_FOSSIL_ID", "BNU FOSSIL 1.70 "}, {"PINBOD_DIGI_ID", "digi XEM"}});
  EXPECT_EQ(settings.fossilId, "BNU FOSSIL 1.70 ");
  EXPECT_EQ(settings.digiId, "digi XEM");
}

TEST(SettingsTest, ReadsTheProcessEnvironment) {
  const char* before = std::getenv("PINBOD_CONSOLE");
  // The value is copied before setenv runs, because changing the variable may invalidate the
  // pointer that getenv returned.
  std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  // The last argument makes setenv replace a value that is already there.
  setenv("PINBOD_CONSOLE", "none", 1);
  // ReadSettings without an argument uses the process environment. EXPECT rather than ASSERT lets
  // the test go on after a mismatch, so the variable is still restored below.
  EXPECT_EQ(ReadSettings().console, ConsoleSetting::None);
  // A variable that was absent is removed again rather than set to an empty string, which leaves
  // the environment as it was found.
  if (saved) {
    setenv("PINBOD_CONSOLE", saved->c_str(), 1);
  } else {
    unsetenv("PINBOD_CONSOLE");
  }
}

}  // namespace
}  // namespace host
