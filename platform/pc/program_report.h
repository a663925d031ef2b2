// What a program tells whoever started it besides its exit status: the session it serves,
// once that is up, what went wrong while it went on, and why it ended. The host's wiring puts them
// in a log and before the sysop; the PC only carries them.
#pragma once

#include <functional>
#include <string>
#include <utility>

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
  using ProblemListener = std::function<void(const std::string&)>;

  // Called with the facts as soon as the program reports them.
  void SetSessionListener(SessionListener listener) { listener_ = std::move(listener); }
  void ReportSession(const SessionFacts& facts) {
    session_ = facts;
    sessionReported_ = true;
    if (listener_) listener_(facts);
  }
  bool sessionReported() const { return sessionReported_; }
  const SessionFacts& session() const { return session_; }

  // A failure the program lived through, as a line of the PC's bytes for the sysop.
  void SetProblemListener(ProblemListener listener) { problemListener_ = std::move(listener); }
  void ReportProblem(const std::string& line) {
    if (problemListener_) problemListener_(line);
  }

  // The last note left before the end wins: it is the program's last word.
  void LeaveExitNote(ExitNote note) { exitNote_ = std::move(note); }
  const ExitNote& exitNote() const { return exitNote_; }

 private:
  SessionListener listener_;
  ProblemListener problemListener_;
  SessionFacts session_;
  bool sessionReported_ = false;
  ExitNote exitNote_{"normal end", ""};
};

}  // namespace pc
