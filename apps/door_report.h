// What the sysop and the session log learn of a door run: bad settings before it, the
// session once it is up, and why it ended once the sysop's view is gone.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/clock.h"
#include "platform/host/session_log.h"
#include "platform/host/settings.h"
#include "platform/pc/program_report.h"

namespace apps {

// The exit status when a setting's value is not understood (the system's number for an
// invalid argument).
constexpr int kBadSettingStatus = 22;

class DoorReport {
 public:
  // `name`: the program's name; the settings' lines and the log are taken from
  // `settings`. A log that cannot be opened is a warning to the sysop, and no log.
  DoorReport(std::string name, const host::Settings& settings, host::Clock& clock);

  // Tells the sysop (and the log) of every value not understood; false when there was one.
  bool AcceptSettings();
  // `line`: the line the caller's COM port uses; `viewOpen`: the sysop's view is drawn.
  void SessionStarted(const pc::SessionFacts& session, const std::string& line, bool viewOpen);
  // A fault the program goes on with, into the log at once; the sysop reads it at the end.
  void Noticed(const std::string& line);
  // After the program and its view are gone: the program's last line for the sysop, and
  // the log's end line.
  void ProgramEnded(const pc::ProgramReport& report, int status, bool viewWasOpen);
  // A name from the drop file in the wall's charset, the log told of what it lacks.
  std::string DropFileName(std::string_view name);
  // A line for the sysop while there is no view (before it, or without one).
  void Tell(const std::string& line) const { TellSysop(false, line); }
  // A line for the sysop once the program has ended, before its last one.
  void TellAtTheEnd(std::string line) { atTheEnd_.push_back(std::move(line)); }

 private:
  void TellSysop(bool viewWasOpen, const std::string& line) const;
  // A line into the log; a log that cannot be written is told of once, at once with
  // `tellNow`, else at the end.
  void Log(const std::string& line, bool tellNow);

  std::string name_;
  const host::Settings& settings_;
  host::Clock& clock_;
  bool standardErrorIsCallerLine_;
  host::SessionLog log_;
  host::SessionLogEntry entry_;
  std::vector<std::string> atTheEnd_;
};

}  // namespace apps
