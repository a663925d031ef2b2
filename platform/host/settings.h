// How the virtual PC is wired to the host, read from the environment.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace host {

// PINBOD_CONSOLE: where the sysop's view of the PC screen goes.
enum class ConsoleSetting {
  Auto,  // "auto" (the default): drawn on the terminal when there is one
  None,  // "none": no view; the screen lives in memory only
};

// A variable whose value was not understood: the program does not start with it.
struct UnrecognisedSetting {
  std::string name;
  std::string value;
  std::string choices;  // the values it takes, for the sysop: "gb2312 or utf8"
};

// The start-up error for a value not understood, naming the variable and its values.
std::string UnrecognisedSettingText(const UnrecognisedSetting& setting);

struct Settings {
  ConsoleSetting console = ConsoleSetting::Auto;
  // PINBOD_PC: the DOS or multitasker the virtual PC answers as, by its name in lower
  // case: "dos6" (the default), "dos33", "desqview", "windows3", "nt", "os2-1", "os2-2".
  std::string pc = "dos6";
  // PINBOD_COM1..PINBOD_COM4, or --com1=..--com4= on the command line, which wins: the
  // host line of each COM port: "stdio", "fd:N", "tcp:HOST:PORT", any of these after
  // "telnet:", or the path of a serial device or pty (opening it is the host lines'
  // business). Empty: not set.
  std::array<std::string, 4> com;
  std::array<bool, 4> comOnCommandLine{};  // the port's line is the --comN= option's
  // PINBOD_INT14: the driver resident behind INT 14h, in lower case: "fossil" (the
  // default), "digi" or "none".
  std::string int14 = "fossil";
  // PINBOD_FOSSIL_ID, PINBOD_DIGI_ID: the drivers' identification texts, as given;
  // empty: the driver's own.
  std::string fossilId;
  std::string digiId;
  // PINBOD_CALLER_CHARSET: what the callers' terminals speak, in lower case: "gb2312" or
  // "gbk" (the default: the PC's bytes as they are), "utf8" (Unicode out, UTF-8 in) or
  // "utf8-wide" (the same for a terminal that draws ambiguous characters two columns wide).
  std::string callerCharset = "gb2312";
  // PINBOD_CONSOLE_CHARSET: what the sysop's terminal shows, in lower case: "auto" (the
  // default: UTF-8 where the locale's character set is UTF-8, plain ASCII elsewhere) or
  // "utf8" (the terminal shows UTF-8 whatever the locale says), or "gb2312", "gbk",
  // "gb18030" (the terminal shows that charset whatever the locale says).
  std::string consoleCharset = "auto";
  // PINBOD_DROPFILE_CHARSET: what the BBS writes the caller's names in, in lower case:
  // "auto" (the default: UTF-8 where a name is well-formed UTF-8 holding a character
  // beyond ASCII, else the wall's GBK), "gb2312" or "gbk" (taken as they are), "utf8".
  std::string dropFileCharset = "auto";
  // PINBOD_LOG: the session log to append to, as given; empty: no log.
  std::string log;
  // PINBOD_LINE_STALL: seconds a caller's line may take none of the door's output before
  // the caller counts as gone (as on carrier loss).
  int lineStallSeconds = 60;
  // PINBOD_LOCK_WAIT: seconds a save waits for the wall's lock while another program
  // holds it, before it gives up with the wall untouched.
  int lockWaitSeconds = 30;
  std::vector<UnrecognisedSetting> unrecognised;
};

// Looks an environment variable up, as getenv does: null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Values are matched without regard to case, '-' and '_' ("UTF-8" is "utf8"); an empty
// value counts as not set.
Settings ReadSettings(const EnvironmentLookup& lookup);
// From the process environment.
Settings ReadSettings();
// Takes --com1=LINE .. --com4=LINE (the option's name in any letter case) out of
// `arguments` into `settings`, where they win over the environment, so a host that fills
// in only a door's arguments needs no wrapper; an empty LINE counts as not given.
void TakeComLineOptions(std::vector<std::string>& arguments, Settings& settings);

}  // namespace host
