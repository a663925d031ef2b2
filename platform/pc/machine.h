// The virtual PC: its devices, software interrupts, clock, idle wait and the DOS exit
// chain. Everything the door layer touches goes through here.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/clock.h"
#include "platform/host/line.h"
#include "platform/host/terminal_view.h"
#include "platform/pc/console.h"
#include "platform/pc/dos.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/fossil_driver.h"
#include "platform/pc/memory.h"
#include "platform/pc/registers.h"
#include "platform/pc/video_bios.h"

namespace pc {

struct Date {
  int year, month, day;
};
struct TimeOfDay {
  int hour, minute, second, hundredths;
};

class Machine {
 public:
  // `view` may be null: the screen then lives in memory only.
  Machine(host::Clock& clock, host::TerminalView* view, VideoAdapter adapter = VideoAdapter::Vga);

  VideoBios& video() { return video_; }
  Console& console() { return console_; }
  DosFiles& files() { return files_; }
  // The DOS and multitasker behind INT 21h/2Fh/15h/28h; its profile is set before the
  // program starts.
  Dos& dos() { return dos_; }
  host::Clock& clock() { return clock_; }
  Memory& memory() { return memory_; }

  void Interrupt(uint8_t number, Registers& r);

  // The program's command-line parameters, without the program name.
  void SetParameters(std::vector<std::string> parameters) { parameters_ = std::move(parameters); }
  const std::vector<std::string>& parameters() const { return parameters_; }

  // COM ports 1-4 and the host lines they are wired to (null: nothing connected).
  void AttachLine(int comPort, host::Line* line);
  host::Line* LineOf(int comPort);

  Date Today();
  TimeOfDay Now();
  void DelayMs(int ms);

  // The one wait point of every idle call: flushes the lines, draws the sysop's view,
  // then sleeps until input or a short while.
  void Idle();
  void PumpSysopKeys();
  void Beep();

  // The exit chain: work registered here runs in reverse order when the program ends.
  void AddExitWork(std::function<void()> work);
  [[noreturn]] void EndProgram(int exitCode);
  int RunProgram(const std::function<void()>& program);

 private:
  void RefreshView();
  void NoteActivity() { lastActivityMs_ = clock_.Milliseconds(); }

  host::Clock& clock_;
  host::TerminalView* view_;
  Memory memory_;
  VideoBios video_;
  Console console_;
  DosFiles files_;
  Dos dos_;
  FossilDriver fossil_;
  std::array<host::Line*, 4> lines_{};
  std::vector<std::string> parameters_;
  std::vector<std::function<void()>> exitWork_;
  int64_t lastActivityMs_ = 0;
  int64_t lastSysopKeysMs_ = -1;
};

}  // namespace pc
