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
};

// Applies the switches to the configuration (/B /C /N /P /R /V /W) and returns the rest.
CommandLine ParseCommandLine(const std::vector<std::string>& parameters, SessionConfig& config);

// The control-file name with the suffix put between base name and extension, the name
// split and cut as DOS does; with no suffix the name as given.
std::string SuffixedFileName(const std::string& fileName, const std::string& suffix);

// Defaults, then the command line, then the file keyword by keyword, then the start mode.
// Ends the program when no control file is found or a BBSTYPE or STATUS value is bad.
void ReadControlFile(Door& door, const std::string& fileName);

}  // namespace door
