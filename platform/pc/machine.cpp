#include "platform/pc/machine.h"

#include "platform/host/signals.h"

namespace pc {

namespace {

// How long an idle call sleeps: briefly while the program was busy a moment ago, so
// timed loops keep their length; longer once it has been quiet for a while.
constexpr int kBusyWaitMs = 1;
constexpr int kQuietWaitMs = 50;
constexpr int64_t kQuietAfterMs = 1500;

// Thrown by EndProgram, caught only by RunProgram.
struct ProgramEnd {
  int exitCode;
};

}  // namespace

Machine::Machine(host::Clock& clock, host::TerminalView* view, VideoAdapter adapter)
    : clock_(clock),
      view_(view),
      video_(adapter),
      console_(*this, video_),
      dos_(*this),
      fossil_(*this) {
  lastActivityMs_ = clock_.Milliseconds();
}

void Machine::Interrupt(uint8_t number, Registers& r) {
  switch (number) {
    case 0x10:
      video_.Interrupt10(r);
      break;
    case 0x11:
      r.ax = video_.EquipmentList();
      break;
    case 0x14:
      fossil_.Interrupt14(r);
      break;
    case 0x15:
      dos_.Interrupt15(r);
      break;
    case 0x21:
      dos_.Interrupt21(r);
      break;
    case 0x28:
      dos_.Interrupt28(r);
      break;
    case 0x2F:
      dos_.Interrupt2F(r);
      break;
    default:
      break;
  }
}

void Machine::AttachLine(int comPort, host::Line* line) {
  if (comPort >= 1 && comPort <= 4) lines_[comPort - 1] = line;
}

host::Line* Machine::LineOf(int comPort) {
  return comPort >= 1 && comPort <= 4 ? lines_[comPort - 1] : nullptr;
}

Date Machine::Today() {
  host::DateTime now = clock_.Now();
  return Date{now.year, now.month, now.day};
}

TimeOfDay Machine::Now() {
  host::DateTime now = clock_.Now();
  return TimeOfDay{now.hour, now.minute, now.second, now.hundredths};
}

void Machine::DelayMs(int ms) {
  NoteActivity();  // a timed loop is busy: its idle calls stay short
  int64_t until = clock_.Milliseconds() + ms;
  RefreshView();
  for (int64_t left = ms; left > 0; left = until - clock_.Milliseconds()) {
    clock_.Wait(static_cast<int>(left), {});
  }
}

void Machine::RefreshView() {
  if (view_ == nullptr || !video_.TakeChanged()) return;
  view_->Draw(host::ScreenImage{video_.screen(), video_.cursorRow(), video_.cursorColumn(),
                                video_.cursorVisible()});
}

void Machine::PumpSysopKeys() {
  // The key wait asks on every pass; the terminal is read at most once a millisecond.
  if (view_ == nullptr || clock_.Milliseconds() == lastSysopKeysMs_) return;
  lastSysopKeysMs_ = clock_.Milliseconds();
  while (auto key = view_->ReadKey()) {
    console_.PushKey(*key);
    NoteActivity();
  }
}

void Machine::Idle() {
  if (host::TakeTerminationRequest()) EndProgram(0);
  RefreshView();
  std::vector<int> fds;
  if (view_ != nullptr) fds.push_back(view_->InputDescriptor());
  for (host::Line* line : lines_) {
    if (line == nullptr) continue;
    if (line->OutputPending() > 0) NoteActivity();
    line->Flush();
    if (line->ReceiveReady()) NoteActivity();
    if (int fd = line->ReadinessDescriptor(); fd >= 0) fds.push_back(fd);
  }
  bool quiet = clock_.Milliseconds() - lastActivityMs_ > kQuietAfterMs;
  clock_.Wait(quiet ? kQuietWaitMs : kBusyWaitMs, fds);
}

void Machine::Beep() {
  if (view_ != nullptr) view_->Beep();
}

void Machine::AddExitWork(std::function<void()> work) {
  exitWork_.push_back(std::move(work));
}

void Machine::EndProgram(int exitCode) {
  throw ProgramEnd{exitCode};
}

int Machine::RunProgram(const std::function<void()>& program) {
  int exitCode = 0;
  try {
    program();
  } catch (const ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  // Exit work may itself end the program (a carrier lost while draining): the rest
  // still runs, as under DOS.
  while (!exitWork_.empty()) {
    std::function<void()> work = std::move(exitWork_.back());
    exitWork_.pop_back();
    try {
      work();
    } catch (const ProgramEnd& end) {
      exitCode = end.exitCode;
    }
  }
  RefreshView();
  return exitCode;
}

}  // namespace pc
