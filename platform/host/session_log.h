// The session log: one line at each session's start and end, appended to a file that
// several programs (one per node) may share.
#pragma once

#include <string>
#include <string_view>

#include "platform/host/clock.h"

namespace host {

class SessionLog {
 public:
  // Off: nothing is written.
  SessionLog() = default;
  ~SessionLog();
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;

  // Opens `path` for appending (created when missing); false, and why in `error`, when it
  // cannot be. The log is then off.
  bool Open(const std::string& path, std::string& error);
  bool on() const { return descriptor_ >= 0; }
  // One line, in one write to a file opened for appending, so that lines of programs
  // sharing the file never mix. The first line that cannot be written gives why (and
  // later ones nothing, so the sysop hears of it once); empty otherwise.
  std::string Write(std::string_view line);

 private:
  int descriptor_ = -1;
  bool failed_ = false;
};

// Why `path` could not be opened for appending, found without creating or writing it (a
// file there that may not be written, no directory to make it in); empty when it could.
std::string SessionLogUnfit(const std::string& path);

// What a log line says about a session; texts are UTF-8.
struct SessionLogEntry {
  std::string program;  // the program's name, with its process id
  std::string node;     // "-" until the session is up
  std::string caller;
  std::string connection;  // "local", or the COM port and its line
};

// "YYYY-MM-DD HH:MM:SS program start node=N caller="NAME" line=..." and the end with
// how="..." status=N after it, and why="..." when `why` (which file, line or setting) is
// not empty; a notice has what="..." instead. Quotes and control characters in the texts
// become harmless, so that one line stays one line.
std::string SessionStartLine(const DateTime& now, const SessionLogEntry& entry);
std::string SessionEndLine(const DateTime& now, const SessionLogEntry& entry, std::string_view how,
                           int status, std::string_view why = {});
std::string SessionNoticeLine(const DateTime& now, const SessionLogEntry& entry,
                              std::string_view what);

}  // namespace host
