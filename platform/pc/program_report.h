// What a program tells whoever started it besides its exit status: the session it serves,
// once that is up, and why it ended. The host's wiring puts them in a log and before the
// sysop; the PC only carries them.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pc {

struct SessionFacts {
  int node = 0;
  std::string caller;  // the PC's bytes
  int comPort = 0;     // the caller's COM port; 0 for a local session
};

struct ExitNote {
  std::string how;   // a few words for a log: "carrier lost", "time up", ...
  std::string line;  // the PC's bytes for the sysop to read once the screen is gone; may be empty
};

class ProgramReport {
 public:
  using SessionListener = std::function<void(const SessionFacts&)>;

  // Called with the facts as soon as the program reports them.
  void SetSessionListener(SessionListener listener) { listener_ = std::move(listener); }
  void ReportSession(const SessionFacts& facts) {
    session_ = facts;
    sessionReported_ = true;
    if (listener_) listener_(facts);
  }
  bool sessionReported() const { return sessionReported_; }
  const SessionFacts& session() const { return session_; }

  // A fault the sysop should hear of while the program goes on (a screen file missing, a
  // control-file line ignored), in the PC's bytes; each is told once.
  using NoticeListener = std::function<void(const std::string&)>;
  void SetNoticeListener(NoticeListener listener) { noticeListener_ = std::move(listener); }
  void Notice(std::string line) {
    if (std::find(notices_.begin(), notices_.end(), line) != notices_.end()) return;
    notices_.push_back(std::move(line));
    if (noticeListener_) noticeListener_(notices_.back());
  }
  const std::vector<std::string>& notices() const { return notices_; }

  // The last note left before the end wins: it is the program's last word.
  void LeaveExitNote(ExitNote note) { exitNote_ = std::move(note); }
  const ExitNote& exitNote() const { return exitNote_; }

 private:
  SessionListener listener_;
  SessionFacts session_;
  bool sessionReported_ = false;
  ExitNote exitNote_{"normal end", ""};
  NoticeListener noticeListener_;
  std::vector<std::string> notices_;
};

}  // namespace pc
