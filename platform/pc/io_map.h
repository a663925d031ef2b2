// The PC's I/O map as a program sees it: the COM ports, the 8250 UART's registers and
// bits, the two 8259A interrupt controllers, the software interrupts, the BIOS video,
// DOS, multiplex and DESQview functions, and those of the FOSSIL and DigiBoard drivers
// behind INT 14h. The chip and driver models answer
// with these numbers and the door calls with them.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// --- COM1-COM4: base addresses and IRQ lines, as the BIOS sets them up. The door's port
// table starts from these.

inline constexpr std::array<uint16_t, 4> kComBase{0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr std::array<uint8_t, 4> kComIrq{4, 3, 4, 3};

// --- The 8250/16450 UART: register offsets from the base address. With DLAB (LCR bit 7)
// set, offsets 0 and 1 are the divisor latch's low and high byte.
namespace uart {

inline constexpr uint16_t kData = 0;  // RBR read, THR written
inline constexpr uint16_t kInterruptEnable = 1;
inline constexpr uint16_t kInterruptId = 2;  // read; written, the 16550's FIFO control
inline constexpr uint16_t kLineControl = 3;
inline constexpr uint16_t kModemControl = 4;
inline constexpr uint16_t kLineStatus = 5;
inline constexpr uint16_t kModemStatus = 6;
inline constexpr uint16_t kScratch = 7;
inline constexpr uint16_t kRegisterCount = 8;
inline constexpr uint16_t kDivisorLow = 0;  // with DLAB set
inline constexpr uint16_t kDivisorHigh = 1;

inline constexpr uint32_t kClockRate = 115200;  // the rate of divisor 1

// IER
inline constexpr uint8_t kReceivedDataInterrupt = 0x01;
inline constexpr uint8_t kHoldingEmptyInterrupt = 0x02;
inline constexpr uint8_t kLineStatusInterrupt = 0x04;
inline constexpr uint8_t kModemStatusInterrupt = 0x08;

// IIR: bit 0 clear while an interrupt is pending, bits 1-2 its source; a 16550 with its
// FIFO on sets bits 6-7 and reports a receive time-out as 0Ch.
inline constexpr uint8_t kNonePending = 0x01;
inline constexpr uint8_t kPendingSource = 0x06;
inline constexpr uint8_t kLineStatusPending = 0x06;
inline constexpr uint8_t kReceivedDataPending = 0x04;
inline constexpr uint8_t kHoldingEmptyPending = 0x02;
inline constexpr uint8_t kModemStatusPending = 0x00;
inline constexpr uint8_t kReceiveTimeOutPending = 0x0C;
inline constexpr uint8_t kFifoEnabledBits = 0xC0;

// FCR (written at the IIR's offset)
inline constexpr uint8_t kFifoEnable = 0x01;
inline constexpr uint8_t kTriggerLevel = 0xC0;

// LCR: the word length (5-8 bits) in bits 0-1 as length - 5.
inline constexpr uint8_t kWordLengthBits = 0x03;
inline constexpr uint8_t kTwoStopBits = 0x04;
inline constexpr uint8_t kParityEnable = 0x08;
inline constexpr uint8_t kEvenParity = 0x10;
inline constexpr uint8_t kStickParity = 0x20;
inline constexpr uint8_t kDivisorLatchAccess = 0x80;

// MCR
inline constexpr uint8_t kDataTerminalReady = 0x01;
inline constexpr uint8_t kRequestToSend = 0x02;
inline constexpr uint8_t kOut2 = 0x08;              // lets the interrupt onto the bus
inline constexpr uint8_t kModemControlBits = 0x1F;  // bit 4: loopback

// LSR
inline constexpr uint8_t kDataReady = 0x01;
inline constexpr uint8_t kOverrun = 0x02;
inline constexpr uint8_t kBreak = 0x10;
inline constexpr uint8_t kHoldingEmpty = 0x20;
inline constexpr uint8_t kTransmitterEmpty = 0x40;

// MSR: the lines in bits 4-7, each line's change bit four bits below it.
inline constexpr uint8_t kModemLineChanges = 0x0F;
inline constexpr uint8_t kClearToSend = 0x10;
inline constexpr uint8_t kDataSetReady = 0x20;
inline constexpr uint8_t kCarrierDetect = 0x80;

}  // namespace uart

// --- The two 8259A interrupt controllers: the master serves IRQ 0-7, the slave IRQ 8-15
// through the master's line 2.
namespace pic {

inline constexpr uint16_t kMasterCommand = 0x20;
inline constexpr uint16_t kMasterMask = 0x21;
inline constexpr uint16_t kSlaveCommand = 0xA0;
inline constexpr uint16_t kSlaveMask = 0xA1;
inline constexpr uint8_t kEndOfInterrupt = 0x20;          // non-specific
inline constexpr uint8_t kSpecificEndOfInterrupt = 0x60;  // OR the line
inline constexpr uint8_t kReadRequests = 0x0A;            // the next command-port read gives IRR
inline constexpr uint8_t kReadInService = 0x0B;           // ... or ISR
inline constexpr int kCascadeLine = 2;

}  // namespace pic

// --- Software interrupts and the vectors of the IRQs.

inline constexpr uint8_t kVideoInterrupt = 0x10;
inline constexpr uint8_t kEquipmentInterrupt = 0x11;
inline constexpr uint8_t kSerialInterrupt = 0x14;
inline constexpr uint8_t kSystemInterrupt = 0x15;
inline constexpr uint8_t kDosInterrupt = 0x21;
inline constexpr uint8_t kDosIdleInterrupt = 0x28;
inline constexpr uint8_t kMultiplexInterrupt = 0x2F;

// AX of a call: the function in AH, the subfunction in AL.
constexpr uint16_t Ax(uint8_t function, uint8_t subfunction = 0) {
  return static_cast<uint16_t>((function << 8) | subfunction);
}

// The BIOS puts IRQ 0-7 at vectors 08h-0Fh and IRQ 8-15 at 70h-77h.
constexpr uint8_t IrqVector(int irq) {
  return static_cast<uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + irq - 8);
}

// --- BIOS video functions (AH of INT 10h).
namespace video {

inline constexpr uint8_t kSetMode = 0x00;
inline constexpr uint8_t kSetCursorShape = 0x01;   // CH the first scan line, CL the last
inline constexpr uint16_t kHiddenCursor = 0x2000;  // CX of kSetCursorShape: no cursor
inline constexpr uint8_t kSetCursor = 0x02;
inline constexpr uint8_t kGetCursor = 0x03;
inline constexpr uint8_t kGetMode = 0x0F;
inline constexpr uint8_t kCharacterGenerator = 0x11;
inline constexpr uint8_t kFontInformation = 0x30;  // AL of kCharacterGenerator
inline constexpr uint8_t kAlternateSelect = 0x12;
inline constexpr uint8_t kEgaInformation = 0x10;  // BL of kAlternateSelect

}  // namespace video

// --- DOS functions (AX of INT 21h).
namespace dos {

inline constexpr uint8_t kGetVersion = 0x30;  // AH; any AL
inline constexpr uint8_t kSetDate = 0x2B;     // AH
// Set date with CX:DX "DESQ": DESQview's installation check.
inline constexpr uint16_t kDesqViewCheck = Ax(kSetDate, 0x01);
inline constexpr uint16_t kDesqLetters[] = {0x4445, 0x5351};  // CX "DE", DX "SQ"
inline constexpr uint16_t kGetTrueVersion = 0x3306;

}  // namespace dos

// --- Multiplex functions (AX of INT 2Fh).
namespace multiplex {

inline constexpr uint16_t kWindowsCheck = 0x1600;  // AL: Windows' version in enhanced mode
inline constexpr uint16_t kReleaseTimeSlice = 0x1680;

}  // namespace multiplex

// --- DESQview's functions (AX of INT 15h).
namespace desqview {

inline constexpr uint16_t kGiveUpTimeSlice = 0x1000;
inline constexpr uint16_t kApiEntry = 0x101A;
inline constexpr uint16_t kApiExit = 0x1025;

}  // namespace desqview

// --- FOSSIL functions (AH of INT 14h, the port in DX) and their answers.
namespace fossil {

inline constexpr uint8_t kSetRate = 0x00;
inline constexpr uint8_t kTransmit = 0x01;  // waits for room
inline constexpr uint8_t kReceive = 0x02;   // waits for a byte
inline constexpr uint8_t kStatus = 0x03;
inline constexpr uint8_t kInitialise = 0x04;
inline constexpr uint8_t kDeinitialise = 0x05;
inline constexpr uint8_t kFlushOutput = 0x08;  // waits until it is sent
inline constexpr uint8_t kPurgeOutput = 0x09;
inline constexpr uint8_t kPurgeInput = 0x0A;
inline constexpr uint8_t kTransmitBlock = 0x19;  // CX bytes at ES:DI, no wait; AX taken
inline constexpr uint8_t kDriverInfo = 0x1B;

inline constexpr uint16_t kInitialised = 0x1954;  // AX after kInitialise

// AL of kSetRate: the rate code in bits 7-5 and the line's form in bits 4-0.
inline constexpr int kRateCodeShift = 5;
inline constexpr uint8_t kEightNoneOne = 0x03;  // 8 data bits, no parity, 1 stop bit

// The status word of functions 00h-03h: AH the line status, AL the modem status.
inline constexpr uint16_t kDataReady = 0x0100;
inline constexpr uint16_t kTransmitEmpty = 0x6000;  // holding and shift register empty
inline constexpr uint16_t kAlwaysSet = 0x0008;
inline constexpr uint16_t kCarrierDetect = 0x0080;

// The record of kDriverInfo and where in it the far pointer to the identification is.
inline constexpr uint16_t kInfoSize = 19;
inline constexpr uint16_t kInfoIdentificationAt = 4;

}  // namespace fossil

// --- DigiBoard driver functions (AH of INT 14h, the port in DX) and their answers.
namespace digi {

inline constexpr uint8_t kSend = 0x01;
inline constexpr uint8_t kReceive = 0x02;
inline constexpr uint8_t kStatus = 0x03;
inline constexpr uint8_t kDescribe = 0x06;  // AL: one of the three below
// The door calls it where it would set the rate; the board keeps its own rate and
// throws away what still waits to go out.
inline constexpr uint8_t kResetLine = 0x09;
inline constexpr uint8_t kProbePort = 0x0C;
inline constexpr uint8_t kSendBlock =
    0x0E;  // CX bytes at ES:DI, as many as there is room for; AX taken
inline constexpr uint8_t kFlushOutput = 0x11;
inline constexpr uint8_t kPortOptions = 0xF4;

// AL of kDescribe
inline constexpr uint8_t kDescribeName = 0xFF;
inline constexpr uint8_t kDescribeVersion = 0x01;
inline constexpr uint8_t kDescribeBoard = 0x02;

inline constexpr uint8_t kUnknown = 0xFF;  // AH: no such port, function or answer

// The status word of kStatus (AH line status, AL modem status), and of kSend and kReceive.
inline constexpr uint16_t kDataReady = 0x0100;
inline constexpr uint16_t kRoomToSend = 0x2000;
inline constexpr uint16_t kTransmitEmpty = 0x4000;
inline constexpr uint16_t kClearToSend = 0x0010;
inline constexpr uint16_t kCarrierDetect = 0x0080;
inline constexpr uint16_t kTimeOut = 0x8000;        // kReceive: nothing was received
inline constexpr uint16_t kReceiveErrors = 0x8E00;  // kReceive: the byte is not sound

}  // namespace digi

}  // namespace pc
