// The sysop's control file and the command-line switches: how the node is set up.
#pragma once

#include <string>
#include <vector>

namespace door {

struct Door;
struct SessionConfig;

enum class StartMode { None, LocalLogon, MaintenanceLogon };

// What the command line says that lives only while the control file is read.
struct CommandLine {
  std::string controlSuffix;  // /M, at most 2 bytes
  StartMode startMode = StartMode::None;
  std::vector<std::string> faults;  // switches unknown or with a bad number, and why
};

// A switch or a control-file line the door cannot take as it stands.
struct SetUpProblem {
  std::string where;  // "command line", or the file and line: "pinbod.ctl, line 3"
  std::string what;   // the switch or line as written, and what is wrong with it
  bool stopsSession;  // a session cannot go on with it (a bad BBSTYPE or STATUS)
};

struct ControlFileReading {
  std::string name;    // the control file's name, suffixed
  std::string opened;  // the name of the file read; empty when neither could be opened
  int readError = 0;   // the DOS error of a disk that cut the file short, 0 when read whole
  std::vector<SetUpProblem> problems;
};

// Applies the switches to the configuration (/B /C /N /P /R /V /W) and returns the rest.
CommandLine ParseCommandLine(const std::vector<std::string>& parameters, SessionConfig& config);

// The control-file name with the suffix put between base name and extension, the name
// split and cut as DOS does; with no suffix the name as given.
std::string SuffixedFileName(const std::string& fileName, const std::string& suffix);

// Defaults, then the command line, then the file keyword by keyword, then the start mode.
// A line with a value the door cannot take leaves its field as it was. Nothing ends the
// program: every problem is in the result.
ControlFileReading ParseControlFile(Door& door, const std::string& fileName);

// Ends the program as a session does when neither control file could be opened.
[[noreturn]] void ControlFileMissing(Door& door, const ControlFileReading& reading);
// Ends the program as a session does when the disk failed while the file was read: its
// lines are not taken as all there is (a session would quietly become local).
[[noreturn]] void ControlFileUnreadable(Door& door, const ControlFileReading& reading);

// ParseControlFile for a session: ends the program when no control file is found or read
// whole, or a BBSTYPE or STATUS value is bad; the sysop hears of every other problem.
void ReadControlFile(Door& door, const std::string& fileName);

}  // namespace door
