#include "apps/door_report.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/host/charset.h"
#include "platform/host/curses_view.h"
#include "platform/host/host_lines.h"
#include "platform/host/sysop_notice.h"

namespace apps {

namespace {

// How the caller is connected: "local", or the COM port and the line it uses.
std::string ConnectionOf(int comPort, const std::string& line) {
  if (comPort == 0) return "local";
  std::string port = "COM" + std::to_string(comPort);
  return line.empty() ? port : port + " " + line;
}

}  // namespace

DoorReport::DoorReport(std::string name, const host::Settings& settings, host::Clock& clock)
    : name_(std::move(name)), settings_(settings), clock_(clock) {
  standardErrorIsCallerLine_ = std::any_of(
      settings.com.begin(), settings.com.end(),
      [](const std::string& line) { return host::SettingReaches(line, STDERR_FILENO); });
  std::string error;
  if (!settings.log.empty() && !log_.Open(settings.log, error))
    TellSysop(false,
              "session log " + settings.log + ": " + error + "; the session goes on without it");
  // Only the log's lines name the process: without a log its number is not even asked.
  if (log_.on()) entry_ = {name_ + "[" + std::to_string(getpid()) + "]", "-", "", "-"};
}

void DoorReport::Log(const std::string& line, bool tellNow) {
  std::string error = log_.Write(line);
  if (error.empty()) return;
  std::string why =
      "session log " + settings_.log + ": " + error + "; nothing more is written to it";
  if (tellNow)
    TellSysop(false, why);
  else
    atTheEnd_.push_back(why);
}

bool DoorReport::AcceptSettings() {
  for (const host::UnrecognisedSetting& setting : settings_.unrecognised)
    TellSysop(false, host::UnrecognisedSettingText(setting));
  if (settings_.unrecognised.empty()) return true;
  if (log_.on())
    Log(host::SessionEndLine(clock_.Now(), entry_, "bad setting", kBadSettingStatus,
                             host::UnrecognisedSettingText(settings_.unrecognised.front())),
        true);
  return false;
}

std::string DoorReport::DropFileName(std::string_view name) {
  int replaced = 0;
  std::string converted = host::DropFileNameToGbk(name, settings_.dropFileCharset, replaced);
  if (replaced > 0 && log_.on())
    Log(host::SessionNoticeLine(clock_.Now(), entry_,
                                "the drop file's name \"" + host::PcTextToUtf8(converted) +
                                    "\" held " + std::to_string(replaced) +
                                    " character(s) the wall's GBK lacks, each kept as ?"),
        false);
  return converted;
}

void DoorReport::SessionStarted(const pc::SessionFacts& session, const std::string& line,
                                bool viewOpen) {
  std::string connection = ConnectionOf(session.comPort, line);
  // The sysop learns which line the caller is on: at once on a standard error that is no
  // terminal (a host's log), else with the program's last lines, once the view is gone. A
  // terminal there without a view may be a pty the host relays to the caller, who must
  // not see it in the middle of a session.
  if (!line.empty()) {
    if (viewOpen || isatty(STDERR_FILENO))
      TellAtTheEnd("the caller was on " + connection);
    else
      Tell("the caller is on " + connection);
  }
  // Without a log its lines are not even made: formatting them pages in more of the C
  // library than a whole session uses otherwise.
  if (!log_.on()) return;
  entry_.node = std::to_string(session.node);
  entry_.caller = host::PcTextToUtf8(session.caller);
  entry_.connection = std::move(connection);
  Log(host::SessionStartLine(clock_.Now(), entry_), false);
}

void DoorReport::Noticed(const std::string& line) {
  if (log_.on())
    Log(host::SessionNoticeLine(clock_.Now(), entry_, host::PcTextToUtf8(line)), false);
}

void DoorReport::ProgramEnded(const pc::ProgramReport& report, int status, bool viewWasOpen) {
  const pc::ExitNote& note = report.exitNote();
  std::string last = host::PcTextToUtf8(note.line);
  if (log_.on()) {
    // A session that failed says why in its end line as well: what the sysop is told.
    std::string why;
    if (status != 0)
      for (const std::string& line : atTheEnd_) why += line + "; ";
    why += status != 0 ? last : "";
    if (why.ends_with("; ")) why.resize(why.size() - 2);
    Log(host::SessionEndLine(clock_.Now(), entry_, note.how, status, why), false);
  }
  for (const std::string& line : report.notices()) TellSysop(viewWasOpen, host::PcTextToUtf8(line));
  for (const std::string& line : atTheEnd_) TellSysop(viewWasOpen, line);
  if (!last.empty()) TellSysop(viewWasOpen, last);
}

void DoorReport::TellSysop(bool viewWasOpen, const std::string& line) const {
  std::string text = name_ + ": " + line;
  // ASCII reads the same in every charset the sysop's terminal may have, so the sysop's
  // locale is looked up only for a line beyond it: a session that tells nothing else
  // never loads its tables.
  bool ascii = std::all_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  host::TellSysop(host::ChooseNoticeTarget(viewWasOpen, standardErrorIsCallerLine_),
                  ascii ? text : host::InSysopCharset(text, host::SysopCharset(settings_).charset));
}

}  // namespace apps
