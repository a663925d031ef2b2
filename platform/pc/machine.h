// The virtual PC: its devices, software interrupts, clock, idle wait and the DOS exit
// chain. Everything the door layer touches goes through here.
#pragma once

#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/clock.h"
#include "platform/host/line.h"
#include "platform/host/terminal_view.h"
#include "platform/pc/console.h"
#include "platform/pc/digi_driver.h"
#include "platform/pc/dos.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/fossil_driver.h"
#include "platform/pc/interrupt_handler.h"
#include "platform/pc/io_map.h"
#include "platform/pc/memory.h"
#include "platform/pc/pic.h"
#include "platform/pc/program_report.h"
#include "platform/pc/registers.h"
#include "platform/pc/uart.h"
#include "platform/pc/video_bios.h"

namespace pc {

struct Date {
  int year, month, day;
};
struct TimeOfDay {
  int hour, minute, second, hundredths;
};

// Which driver model is resident behind INT 14h; with none, INT 14h is the bare BIOS.
enum class ResidentDriver { Fossil, Digi, None };
// "fossil", "digi" or "none", in lower case; nothing for any other name.
std::optional<ResidentDriver> ResidentDriverNamed(std::string_view name);

// How the door speaks over a line it inherited: through telnet, or byte for byte.
enum class InheritedLineSpeech { Plain, Telnet };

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

  void Interrupt(uint8_t number, Registers& r) {
    if (number == tracedInterrupt_) Trace(r);
    // The FOSSIL before the rest: a screen going out calls it twice a byte.
    if (number == kSerialInterrupt && residentDriver_ == ResidentDriver::Fossil)
      fossil_.Interrupt14(r);
    else
      OtherInterrupt(number, r);
    InstructionBoundary();
  }

  // The drivers that can be resident behind INT 14h (the FOSSIL unless set otherwise),
  // set before the program starts, with their identification texts.
  void SetResidentDriver(ResidentDriver driver) { residentDriver_ = driver; }
  FossilDriver& fossil() { return fossil_; }
  DigiDriver& digi() { return digi_; }

  // Keeps the registers of every call of software interrupt `number` as they came in,
  // until taken (for a monitor or a test); nothing is kept unless asked.
  void TraceInterrupt(uint8_t number) { tracedInterrupt_ = number; }
  std::vector<Registers> TakeTrace() { return std::exchange(trace_, {}); }

  // The program's command-line parameters, without the program name.
  void SetParameters(std::vector<std::string> parameters) { parameters_ = std::move(parameters); }
  const std::vector<std::string>& parameters() const { return parameters_; }

  // COM ports 1-4 and the host lines they are wired to (null: nothing connected).
  void AttachLine(int comPort, host::Line* line);
  host::Line* LineOf(int comPort) {
    if (comPort < 1 || comPort > 4) return nullptr;
    host::Line* line = lines_[comPort - 1];
    return line != nullptr ? line : OpenLine(comPort);
  }
  // How the wiring opens host lines (null: nothing there). A port's line is opened when
  // the program first reaches the port, through a driver or its UART, so a port nobody
  // uses is never touched; a port that had none stays so.
  struct LineOpeners {
    std::function<host::Line*(int comPort)> open;
    std::function<host::Line*(int comPort, int descriptor, bool telnet)> openInherited;
  };
  void SetLineOpeners(LineOpeners openers) { lineOpeners_ = std::move(openers); }
  // COM n is wired anew to a descriptor the program inherited (a socket a BBS passes
  // on; spoken to in telnet or as plain bytes), unless the wiring keeps a line the sysop set
  // for the port: the drivers and the UART reach it as any other line. False, and the
  // port as it was, when the descriptor is no line (not open, not a socket, pipe or
  // terminal).
  bool WireInheritedLine(int comPort, int descriptor, InheritedLineSpeech speech);
  // Whether the UART at I/O address `base` is wired to a line with modem lines (a serial
  // device), whose CTS may drop while bytes go out. No register tells a PC program so:
  // the door's own UART driver asks once a port is open, and sends in blocks only where
  // CTS cannot drop.
  bool CtsMayDrop(uint16_t base);

  // The I/O port bus: the interrupt controllers at 20h/21h and A0h/A1h, the UARTs of
  // COM1-COM4 at 3F8h (IRQ 4), 2F8h (IRQ 3), 3E8h (IRQ 4) and 2E8h (IRQ 3). Nothing else
  // answers: other ports read FFh.
  // A UART in use and the controllers are answered inline, through the port's slot;
  // every other access (nobody there, a UART reached for the first time, a trace being
  // kept) takes the way out of line.
  [[gnu::always_inline]] uint8_t In(uint16_t port) {
    PortSlot slot = SlotOf(port);
    if (slot.device < kUartCount) {
      uint8_t value = uarts_[slot.device].Read(slot.offset);
      UartAccessed(slot.device, false);
      return value;
    }
    uint8_t value;
    if (slot.device == kPicSlot) {
      if (droppedWires_ != 0) LookAtDroppedWires();
      value = pic_.In(port);
    } else {
      value = SlowIn(port);
    }
    InstructionBoundary();
    return value;
  }
  [[gnu::always_inline]] void Out(uint16_t port, uint8_t value) {
    PortSlot slot = SlotOf(port);
    if (slot.device < kUartCount) {
      BeforeUartAccess(slot.offset);
      uarts_[slot.device].Write(slot.offset, value);
      UartAccessed(slot.device, MayRaiseWire(slot.offset));
      return;
    }
    if (slot.device == kPicSlot)
      pic_.Out(port, value);
    else
      SlowOut(port, value);
    InstructionBoundary();
  }
  // Register `offset` of the device at `base`: the same as In(base + offset) and
  // Out(base + offset, value). A driver names its chip's registers so, and a UART's
  // register is then known where the call is made.
  [[gnu::always_inline]] uint8_t In(uint16_t base, uint16_t offset) {
    PortSlot slot = SlotOf(base);
    if (!UartBase(slot) || offset >= uart::kRegisterCount)
      return In(static_cast<uint16_t>(base + offset));
    uint8_t value = uarts_[slot.device].Read(offset);
    UartAccessed(slot.device, false);
    return value;
  }
  [[gnu::always_inline]] void Out(uint16_t base, uint16_t offset, uint8_t value) {
    PortSlot slot = SlotOf(base);
    if (!UartBase(slot) || offset >= uart::kRegisterCount)
      return Out(static_cast<uint16_t>(base + offset), value);
    BeforeUartAccess(offset);
    uarts_[slot.device].Write(offset, value);
    UartAccessed(slot.device, MayRaiseWire(offset));
  }
  // Every port access and every hardware interrupt taken, in order, kept from the call
  // until taken (for a test that compares what a driver does); nothing is kept unless
  // asked.
  struct PortEvent {
    enum Kind : char { Read = 'I', Write = 'O', Irq = 'Q' } kind;
    uint16_t port;  // the IRQ for an interrupt
    uint8_t value;
  };
  void TracePorts() {
    tracingPorts_ = true;
    FillPortSlots();
  }
  std::vector<PortEvent> TakePortTrace() { return std::exchange(portTrace_, {}); }
  // Whoever reaches a chip directly may change it: the next boundary looks at them all.
  Pic& pic() {
    if (droppedWires_ != 0) LookAtDroppedWires();
    lookAt_ |= kEveryWire;
    quietHandler_ = false;
    return pic_;
  }
  Uart& uart(int comPort) {
    lookAt_ |= kEveryWire;
    quietHandler_ = false;
    return uarts_.at(comPort - 1);
  }

  // The interrupt flag and the vector table. In, Out, EnableInterrupts, Interrupt, Idle
  // and DelayMs end at an instruction boundary: the UARTs move on (not while a handler
  // runs: it takes no time next to a character's), and with the flag set each pending
  // unmasked IRQ runs the handler of its vector, with the flag off until it returns,
  // before the call returns. An IRQ whose vector is empty gets the BIOS's handler: an
  // end of interrupt, nothing more.
  using InterruptHandler = pc::InterruptHandler;
  void DisableInterrupts() { interruptsEnabled_ = false; }
  void EnableInterrupts();
  bool InterruptsEnabled() const { return interruptsEnabled_; }
  InterruptHandler GetVector(uint8_t number) const {
    return vectors_[number] ? *vectors_[number] : InterruptHandler();
  }
  void SetVector(uint8_t number, InterruptHandler handler);

  Date Today();
  TimeOfDay Now();
  void DelayMs(int ms);

  // The one wait point of every idle call: flushes the lines, draws the sysop's view,
  // then sleeps until input or a short while.
  void Idle();
  // Hands every line's queued output to the host, what the UARTs have sent first; true
  // when there was some.
  bool FlushLines();
  void PumpSysopKeys();
  void Beep();
  // Nobody can type at the local keyboard: the program has no sysop's terminal. Set by the
  // program's wiring; a test types into the console itself.
  void SetNoSysopTerminal() { noSysopTerminal_ = true; }
  bool NoSysopTerminal() const { return noSysopTerminal_; }
  // How a caller's name in the BBS's drop file becomes the PC's text: the BBS may write
  // UTF-8. Set by the program's wiring; unset, the bytes are taken as they are.
  using DropFileNameReader = std::function<std::string(std::string_view)>;
  void SetDropFileNameReader(DropFileNameReader reader) { dropFileNames_ = std::move(reader); }
  std::string DropFileName(std::string_view bytes) const {
    return dropFileNames_ ? dropFileNames_(bytes) : std::string(bytes);
  }

  // How long the machine's own waits may hold the program: a line that takes none of its
  // output, a lock that another program holds. The wiring sets them from the settings.
  struct WaitLimits {
    int lineStallSeconds = 60;
    int lockWaitSeconds = 30;
  };
  void SetWaitLimits(WaitLimits limits) { waitLimits_ = limits; }
  const WaitLimits& waitLimits() const { return waitLimits_; }
  // What the program keeps doing while a line holds it in a wait for room (its clock, its
  // keys): it may end the program, and sends nothing. A termination signal ends the
  // program there, and a line that took nothing for the limit is let go.
  void SetBlockedWaitWork(std::function<void()> work) { blockedWaitWork_ = std::move(work); }
  // Why the machine let a line go, for the program's farewell; empty when it did not.
  const std::string& lineLossCause() const { return lineLossCause_; }

  // The exit chain: work registered here runs in reverse order when the program ends.
  void AddExitWork(std::function<void()> work);
  [[noreturn]] void EndProgram(int exitCode);
  int RunProgram(const std::function<void()>& program);
  // The session and the reason for the end, as the program reported them.
  ProgramReport& report() { return report_; }

 private:
  void Trace(const Registers& r);
  // Who answers at a port below 400h (the only ones that decode), and at which register.
  struct PortSlot {
    uint8_t device;  // a UART's index, kPicSlot, or kSlowSlot
    uint8_t offset;  // the UART's register
  };
  static constexpr uint8_t kUartCount = 4;
  static constexpr uint8_t kPicSlot = 4;
  static constexpr uint8_t kSlowSlot = 5;
  // The slot of a UART's base, answered inline: both bytes tested at once.
  static bool UartBase(PortSlot slot) { return (slot.device | slot.offset << 8) < kUartCount; }
  PortSlot SlotOf(uint16_t port) const {
    return port < portSlots_.size() ? portSlots_[port] : PortSlot{kSlowSlot, 0};
  }
  // The slots as they are now: a UART inline once the program has reached it, nothing
  // inline while a trace is kept.
  void FillPortSlots();
  void FillUartSlots(int index);
  uint8_t SlowIn(uint16_t port);
  void SlowOut(uint16_t port, uint8_t value);
  void OtherInterrupt(uint8_t number, Registers& r);
  void RefreshView();
  host::Line* OpenLine(int comPort);
  void SerialInterrupt(Registers& r);
  void NoteActivity() { lastActivityMs_ = clock_.Milliseconds(); }
  // A line's wait service: whether it is to go on waiting for room.
  bool ServeLineWait(int64_t stalledMs);
  void RunBlockedWaitWork();
  static constexpr unsigned UartBit(int index) { return 1u << index; }
  static constexpr unsigned kEveryWire = 1u << 8;  // above the UARTs' bits
  // The program reaches COM port `comPort`'s UART: its line is opened the first time.
  Uart& ReachUart(int comPort) {
    Uart& uart = uarts_[comPort - 1];
    if (!uart.InUse() && lines_[comPort - 1] == nullptr) OpenLine(comPort);
    return uart;
  }
  // The program reached the UART at `index`: it may have changed. Outside a handler the
  // boundary that follows moves it on and looks at it; inside one nothing moves on until
  // it returns, so its wire is looked at at once.
  void UartReached(int index) {
    if (handlersRunning_ == 0)
      lookAt_ |= UartBit(index);
    else if (!(lookAt_ & kEveryWire) && LookAtWire(index))
      SetIrqLine(uarts_[index].irq());
  }
  // Inside a handler nothing moves on, so only a write to IER or MCR can raise a UART's
  // wire; every other access can only drop it. Those are looked at before anything sees
  // the controller's requests (such a write, a read of the controller, an interrupt taken,
  // the handler's return): drops alone make the same requests however late they are seen.
  static constexpr bool MayRaiseWire(uint16_t offset) {
    return offset == uart::kInterruptEnable || offset == uart::kModemControl;
  }
  // Before an access to a UART's register at `offset`.
  [[gnu::always_inline]] void BeforeUartAccess(uint16_t offset) {
    if (MayRaiseWire(offset) && droppedWires_ != 0) LookAtDroppedWires();
  }
  // The UART at `index` was reached inline, by a write that `mayRaise` its wire or not:
  // as UartReached and the boundary after it. The usual case outside a handler, the one
  // UART sending, is moved on here.
  [[gnu::always_inline]] void UartAccessed(int index, bool mayRaise) {
    if (quietHandler_) return NoteHandlerAccess(index, mayRaise);
    if (handlersRunning_ == 0) {
      lookAt_ |= UartBit(index);
      if (lookAt_ == UartBit(index))
        MoveUart(index);
      else
        MoveUarts();
    } else if (lookAt_ != 0) {
      MoveUarts();  // someone reached a chip directly: every wire is looked at
    } else {
      NoteHandlerAccess(index, mayRaise);
    }
    if (interruptsEnabled_ && pic_.Requesting()) TakeInterrupts();
  }
  // Inside a handler: a wire that may have risen is looked at at once.
  [[gnu::always_inline]] void NoteHandlerAccess(int index, bool mayRaise) {
    if (!mayRaise)
      droppedWires_ |= UartBit(index);
    else if (LookAtWire(index))
      SetIrqLine(uarts_[index].irq());
  }
  [[gnu::always_inline]] void LookAtDroppedWires() {
    unsigned dropped = droppedWires_;
    if ((dropped & (dropped - 1)) != 0) return LookAtEveryDroppedWire();
    droppedWires_ = 0;
    int index = std::countr_zero(dropped);
    if (LookAtWire(index)) SetIrqLine(uarts_[index].irq());
  }
  void LookAtEveryDroppedWire();
  [[gnu::always_inline]] void InstructionBoundary() {
    // Behind a FOSSIL, and inside a handler, there is usually nothing to move.
    if (lookAt_ != 0) MoveUarts();
    if (interruptsEnabled_ && pic_.Requesting()) TakeInterrupts();
  }
  // The usual case is one UART sending, outside a handler: it is moved on at once.
  [[gnu::noinline]] void MoveUarts() {
    unsigned look = lookAt_;
    if (handlersRunning_ != 0 || (look & (look - 1)) != 0 || look == kEveryWire)
      return MoveEveryUart();
    MoveUart(std::countr_zero(look));
  }
  // The one UART to move, outside a handler.
  [[gnu::always_inline]] void MoveUart(int index) {
    Uart& uart = uarts_[index];
    uart.Tick();
    if (uart.NothingToMove()) lookAt_ = 0;
    if (LookAtWire(index)) SetIrqLine(uart.irq());
  }
  void MoveEveryUart();
  // Notes where the UART's wire is; true when it moved.
  bool LookAtWire(int index) {
    unsigned bit = UartBit(index);
    if (uarts_[index].InterruptOutput() == ((raisedUarts_ & bit) != 0)) return false;
    raisedUarts_ ^= bit;
    return true;
  }
  // An IRQ line is up while a UART on it has its wire up: two UARTs on one IRQ share it.
  void SetIrqLine(int irq) { pic_.SetInput(irq, (raisedUarts_ & uartsOnIrq_[irq]) != 0); }
  [[gnu::noinline]] void TakeInterrupts();
  // Once a byte for a UART's transmitter: inline in TakeInterrupts.
  [[gnu::always_inline]] inline void RunInterruptHandler(int irq);

  host::Clock& clock_;
  host::TerminalView* view_;
  Memory memory_;
  VideoBios video_;
  Console console_;
  DosFiles files_;
  Dos dos_;
  FossilDriver fossil_;  // after memory_: both drivers keep their texts there
  DigiDriver digi_;
  ResidentDriver residentDriver_ = ResidentDriver::Fossil;
  int tracedInterrupt_ = -1;  // none
  std::vector<Registers> trace_;
  bool tracingPorts_ = false;
  std::vector<PortEvent> portTrace_;
  std::array<PortSlot, 0x400> portSlots_;
  std::array<host::Line*, 4> lines_{};
  LineOpeners lineOpeners_;
  std::array<bool, 4> lineOpenTried_{};
  Pic pic_;
  std::array<Uart, 4> uarts_{Uart(kComBase[0], kComIrq[0]), Uart(kComBase[1], kComIrq[1]),
                             Uart(kComBase[2], kComIrq[2]), Uart(kComBase[3], kComIrq[3])};
  // The UARTs as a bit each, COM1 in bit 0. A UART changes only when the program
  // reaches it or when it moves on at a boundary outside a handler, so a boundary looks
  // only at those with something to move and those reached since the last one.
  unsigned wiredUarts_ = 0;  // those of the ports that have a line
  // What the next boundary looks at: the UARTs to move on (none while a handler runs)
  // and, when someone reached a chip directly, every UART and wire.
  unsigned lookAt_ = kEveryWire;
  unsigned raisedUarts_ = 0;              // wired, their wire up when last looked at
  unsigned droppedWires_ = 0;             // inside a handler: wires that may have dropped
  uint16_t uartIrqs_ = 0;                 // the IRQ lines the UARTs are wired to, one bit each
  std::array<uint8_t, 16> uartsOnIrq_{};  // per IRQ line, the UARTs whose wire it is
  // Held on the heap so that a handler that hooks or unhooks its own vector lives on
  // until it returns: a vector replaced while handlers run is retired until they all have.
  std::array<std::unique_ptr<const InterruptHandler>, 256> vectors_;  // null: empty
  std::vector<std::unique_ptr<const InterruptHandler>> retiredVectors_;
  bool interruptsEnabled_ = true;
  int handlersRunning_ = 0;
  // A handler runs with the interrupt flag off and nothing for its boundaries to look at:
  // an access then only notes what it changed. False whenever one of the three may not
  // hold.
  bool quietHandler_ = false;
  std::vector<std::string> parameters_;
  std::vector<std::function<void()>> exitWork_;
  ProgramReport report_;
  int64_t lastActivityMs_ = 0;
  int64_t lastSysopKeysMs_ = -1;
  bool hangUpSeen_ = false;
  WaitLimits waitLimits_;
  std::function<void()> blockedWaitWork_;
  bool inBlockedWaitWork_ = false;
  std::string lineLossCause_;
  bool ending_ = false;  // the exit chain runs
  // The program ended inside a wait for room, or was told to stop: nobody waits for a
  // line's output any more.
  bool letLinesGo_ = false;
  bool noSysopTerminal_ = false;
  DropFileNameReader dropFileNames_;
};

}  // namespace pc
