#include "platform/pc/machine.h"

#include <bit>
#include <string>

#include "platform/host/signals.h"

namespace pc {

namespace {

// How long an idle call sleeps: briefly while the program was busy a moment ago, so
// timed loops keep their length; once it has been quiet for a while, until the next
// tenth of a second. A door's key wait idles ten times between two looks at the status
// line's countdown, so those looks come once a second, and the countdown never skips one.
constexpr int kBusyWaitMs = 1;
constexpr int kQuietWaitMs = 100;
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
      fossil_(*this),
      digi_(*this) {
  lastActivityMs_ = clock_.Milliseconds();
  for (size_t i = 0; i < uarts_.size(); ++i) {
    uartIrqs_ |= static_cast<uint16_t>(1 << uarts_[i].irq());
    uartsOnIrq_[uarts_[i].irq()] |= static_cast<uint8_t>(UartBit(static_cast<int>(i)));
  }
  FillPortSlots();
}

void Machine::FillPortSlots() {
  portSlots_.fill(PortSlot{kSlowSlot, 0});
  if (tracingPorts_) return;
  for (uint16_t port : {pic::kMasterCommand, pic::kMasterMask, pic::kSlaveCommand, pic::kSlaveMask})
    portSlots_[port] = PortSlot{kPicSlot, 0};
  for (int i = 0; i < kUartCount; ++i) FillUartSlots(i);
}

void Machine::FillUartSlots(int index) {
  if (tracingPorts_) return;
  bool inline_ = uarts_[index].InUse();
  for (uint8_t offset = 0; offset < uart::kRegisterCount; ++offset)
    portSlots_[kComBase[index] + offset] =
        inline_ ? PortSlot{static_cast<uint8_t>(index), offset} : PortSlot{kSlowSlot, 0};
}

std::optional<ResidentDriver> ResidentDriverNamed(std::string_view name) {
  if (name == "fossil") return ResidentDriver::Fossil;
  if (name == "digi") return ResidentDriver::Digi;
  if (name == "none") return ResidentDriver::None;
  return std::nullopt;
}

void Machine::Trace(const Registers& r) {
  trace_.push_back(r);
}

void Machine::OtherInterrupt(uint8_t number, Registers& r) {
  switch (number) {
    case kVideoInterrupt:
      video_.Interrupt10(r);
      break;
    case kEquipmentInterrupt:
      r.ax = video_.EquipmentList();
      break;
    case kSerialInterrupt:
      SerialInterrupt(r);
      break;
    case kSystemInterrupt:
      dos_.Interrupt15(r);
      break;
    case kDosInterrupt:
      dos_.Interrupt21(r);
      break;
    case kDosIdleInterrupt:
      dos_.Interrupt28(r);
      break;
    case kMultiplexInterrupt:
      dos_.Interrupt2F(r);
      break;
    default:
      break;
  }
}

void Machine::SerialInterrupt(Registers& r) {
  switch (residentDriver_) {
    case ResidentDriver::Fossil:
      fossil_.Interrupt14(r);
      break;
    case ResidentDriver::Digi:
      digi_.Interrupt14(r);
      break;
    case ResidentDriver::None:
      // The BIOS serial services find no UART to talk to: 00h-03h time out, and every
      // other function is unknown to them.
      r.ax = r.ah() <= 0x03 ? 0x8000 : static_cast<uint16_t>(0xFF00 | r.al());
      break;
  }
}

void Machine::AttachLine(int comPort, host::Line* line) {
  if (comPort < 1 || comPort > 4) return;
  lines_[comPort - 1] = line;
  if (line != nullptr)
    line->SetWaitService([this](int64_t stalledMs) { return ServeLineWait(stalledMs); });
  uarts_[comPort - 1].Attach(line);
  FillUartSlots(comPort - 1);
  unsigned bit = UartBit(comPort - 1);
  wiredUarts_ = line != nullptr ? wiredUarts_ | bit : wiredUarts_ & ~bit;
  raisedUarts_ &= wiredUarts_;  // a UART with no line has its wire down
  lookAt_ |= kEveryWire;
  quietHandler_ = false;
}

host::Line* Machine::OpenLine(int comPort) {
  if (!lineOpeners_.open || lineOpenTried_[comPort - 1]) return nullptr;
  lineOpenTried_[comPort - 1] = true;
  host::Line* line = lineOpeners_.open(comPort);
  AttachLine(comPort, line);
  return line;
}

bool Machine::WireInheritedLine(int comPort, int descriptor, InheritedLineSpeech speech) {
  if (comPort < 1 || comPort > 4 || !lineOpeners_.openInherited) return false;
  host::Line* line =
      lineOpeners_.openInherited(comPort, descriptor, speech == InheritedLineSpeech::Telnet);
  if (line == nullptr) return false;
  AttachLine(comPort, line);
  return true;
}

// The COM port whose UART answers at `port`, 0 for none.
static int ComPortAt(uint16_t port) {
  for (size_t i = 0; i < kComBase.size(); ++i)
    if (port >= kComBase[i] && port < kComBase[i] + uart::kRegisterCount)
      return static_cast<int>(i) + 1;
  return 0;
}

static bool PicAt(uint16_t port) {
  return port == pic::kMasterCommand || port == pic::kMasterMask || port == pic::kSlaveCommand ||
         port == pic::kSlaveMask;
}

bool Machine::CtsMayDrop(uint16_t base) {
  int comPort = ComPortAt(base);
  if (comPort == 0) return false;
  host::Line* line = lines_[comPort - 1];
  return line != nullptr && line->HasModemLines();
}

uint8_t Machine::SlowIn(uint16_t port) {
  if (droppedWires_ != 0) LookAtDroppedWires();
  uint8_t value = 0xFF;
  if (PicAt(port)) {
    value = pic_.In(port);
  } else if (int comPort = ComPortAt(port); comPort != 0) {
    value = ReachUart(comPort).In(port);
    UartReached(comPort - 1);
    FillUartSlots(comPort - 1);
  }
  if (tracingPorts_) portTrace_.push_back({PortEvent::Read, port, value});
  return value;
}

void Machine::SlowOut(uint16_t port, uint8_t value) {
  if (droppedWires_ != 0) LookAtDroppedWires();
  if (tracingPorts_) portTrace_.push_back({PortEvent::Write, port, value});
  if (PicAt(port)) {
    pic_.Out(port, value);
  } else if (int comPort = ComPortAt(port); comPort != 0) {
    ReachUart(comPort).Out(port, value);
    UartReached(comPort - 1);
    FillUartSlots(comPort - 1);
  }
}

void Machine::EnableInterrupts() {
  interruptsEnabled_ = true;
  quietHandler_ = false;
  InstructionBoundary();
}

void Machine::SetVector(uint8_t number, InterruptHandler handler) {
  std::unique_ptr<const InterruptHandler>& vector = vectors_[number];
  if (vector && handlersRunning_ > 0) retiredVectors_.push_back(std::move(vector));
  vector = handler ? std::make_unique<const InterruptHandler>(std::move(handler)) : nullptr;
}

// A UART with no line never moves nor raises its wire; one with nothing to move is left
// alone until the program reaches it again. Inside a handler nothing moves on: it takes
// no time next to a character's. The IRQ lines follow once every UART has been looked
// at, so two UARTs on one IRQ that move together make no edge the line did not make.
void Machine::MoveEveryUart() {
  bool ticking = handlersRunning_ == 0;
  bool everyWire = (lookAt_ & kEveryWire) != 0;
  unsigned look = (everyWire ? wiredUarts_ : 0) | (lookAt_ & ~kEveryWire) | droppedWires_;
  unsigned irqsMoved = everyWire ? uartIrqs_ : 0;
  lookAt_ = 0;
  droppedWires_ = 0;
  for (; look != 0; look &= look - 1) {
    int index = std::countr_zero(look);
    Uart& uart = uarts_[index];
    if (ticking) {
      uart.Tick();
      if (!uart.NothingToMove()) lookAt_ |= UartBit(index);
    }
    if (LookAtWire(index)) irqsMoved |= 1u << uart.irq();
  }
  for (; irqsMoved != 0; irqsMoved &= irqsMoved - 1) SetIrqLine(std::countr_zero(irqsMoved));
}

// Only drops: the IRQ lines follow once every such wire has been looked at.
void Machine::LookAtEveryDroppedWire() {
  unsigned irqsMoved = 0;
  for (unsigned look = std::exchange(droppedWires_, 0); look != 0; look &= look - 1) {
    int index = std::countr_zero(look);
    if (LookAtWire(index)) irqsMoved |= 1u << uarts_[index].irq();
  }
  for (; irqsMoved != 0; irqsMoved &= irqsMoved - 1) SetIrqLine(std::countr_zero(irqsMoved));
}

void Machine::RunInterruptHandler(int irq) {
  const InterruptHandler* handler = vectors_[IrqVector(irq)].get();
  if (tracingPorts_) portTrace_.push_back({PortEvent::Irq, static_cast<uint16_t>(irq), 0});
  interruptsEnabled_ = false;
  ++handlersRunning_;
  lookAt_ &= kEveryWire;  // nothing moves on while it runs
  quietHandler_ = lookAt_ == 0;
  if (handler != nullptr) {
    (*handler)();
  } else {
    if (irq >= 8) pic_.Out(pic::kSlaveCommand, pic::kEndOfInterrupt);
    pic_.Out(pic::kMasterCommand, pic::kEndOfInterrupt);
  }
  if (droppedWires_ != 0) LookAtDroppedWires();
  if (--handlersRunning_ == 0) {
    if (!retiredVectors_.empty()) retiredVectors_.clear();
    // What the handler touched moves on from the next boundary: every wired UART is
    // looked at then, and those with nothing to move are left alone again.
    lookAt_ |= wiredUarts_;
  }
  interruptsEnabled_ = true;  // IRET
  quietHandler_ = false;
}

// A handler usually ends its own request: the controller is asked again only while it
// holds one.
void Machine::TakeInterrupts() {
  if (droppedWires_ != 0) {
    LookAtDroppedWires();
    if (!pic_.Requesting()) return;
  }
  do {
    std::optional<int> irq = pic_.NextRequest();
    if (!irq) return;
    pic_.Acknowledge(*irq);
    RunInterruptHandler(*irq);
  } while (pic_.Requesting());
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
  FlushLines();  // a port goes on sending while the program waits
  for (int64_t left = ms; left > 0; left = until - clock_.Milliseconds()) {
    clock_.Wait(static_cast<int>(left), {});
    InstructionBoundary();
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
  if (host::TakeTerminationRequest()) {
    report_.LeaveExitNote({"stopped by a signal", ""});
    EndProgram(0);
  }
  // A hang-up of a remote caller is found by the door's carrier tests first; one that
  // no carrier test sees (the sysop's terminal in a local session) ends the program here.
  if (host::HangUpReceived() && !hangUpSeen_) {
    hangUpSeen_ = true;
    report_.LeaveExitNote({"hang-up", ""});
    EndProgram(0);
  }
  RefreshView();
  std::array<int, 5> fds;  // the sysop's keyboard and the four lines
  size_t polled = 0;
  if (view_ != nullptr) fds[polled++] = view_->InputDescriptor();
  if (FlushLines()) NoteActivity();
  for (host::Line* line : lines_) {
    if (line == nullptr) continue;
    if (line->ReceiveReady()) NoteActivity();
    if (int fd = line->ReadinessDescriptor(); fd >= 0) fds[polled++] = fd;
  }
  int64_t now = clock_.Milliseconds();
  bool quiet = now - lastActivityMs_ > kQuietAfterMs;
  int wait = quiet ? static_cast<int>(kQuietWaitMs - now % kQuietWaitMs) : kBusyWaitMs;
  clock_.Wait(wait, std::span<const int>(fds.data(), polled));
  for (host::Line* line : lines_)
    if (line != nullptr) line->NoteIdle();
  InstructionBoundary();  // takes at once what came in during the wait
}

bool Machine::ServeLineWait(int64_t stalledMs) {
  if (stalledMs >= int64_t{waitLimits_.lineStallSeconds} * 1000) {
    lineLossCause_ =
        "the line took no output for " + std::to_string(waitLimits_.lineStallSeconds) + " s";
    return false;
  }
  if (host::TakeTerminationRequest()) {
    letLinesGo_ = true;
    if (ending_) return false;
    report_.LeaveExitNote({"stopped by a signal", ""});
    EndProgram(0);
  }
  if (ending_) return !letLinesGo_;
  RefreshView();
  RunBlockedWaitWork();
  return true;
}

// Not inside an interrupt handler, and not again from a wait the work itself got into.
void Machine::RunBlockedWaitWork() {
  if (!blockedWaitWork_ || inBlockedWaitWork_ || handlersRunning_ > 0) return;
  inBlockedWaitWork_ = true;
  try {
    blockedWaitWork_();
  } catch (const ProgramEnd&) {
    letLinesGo_ = true;  // the output nobody took stays untaken
    inBlockedWaitWork_ = false;
    throw;
  }
  inBlockedWaitWork_ = false;
}

bool Machine::FlushLines() {
  for (Uart& uart : uarts_) uart.HandOver();
  bool flushed = false;
  for (host::Line* line : lines_) {
    if (line == nullptr || line->OutputPending() == 0) continue;
    line->Flush();
    flushed = true;
  }
  return flushed;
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
  ending_ = true;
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
  FlushLines();  // what the program queued last still goes out, as a port goes on sending
  return exitCode;
}

}  // namespace pc
