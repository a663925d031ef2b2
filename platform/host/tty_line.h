// A host line on a serial device or a pty, opened by its path. The device is put in raw
// mode when the program first uses it and given back its settings at the end. A serial
// device's DCD and CTS come from its modem lines and DTR/RTS are driven; a pty has no
// modem lines, so its carrier is "the other end is still there" and CTS is always on.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/host/stream_line.h"

namespace host {

// Raw 8-bit settings: no echo, no line editing, no signals from bytes, no output
// processing; a read returns each byte as it comes.
void MakeRaw(termios& settings);

class TtyLine final : public StreamLine {
 public:
  // Null when `path` cannot be opened or is not a terminal.
  static std::unique_ptr<TtyLine> Open(const std::string& path);
  ~TtyLine() override;

  bool ClearToSend() override;
  bool HasModemLines() override { return hasModemLines_; }
  void SetDataTerminalReady(bool on) override;
  // Sets the nearest standard rate.
  void SetRate(uint32_t bitsPerSecond) override;

 private:
  TtyLine(int descriptor, const termios& original, bool hasModemLines);
  void TakeIntoUse() override;
  bool ModemCarrier() override;
  // The TIOCM_* bits of the modem lines; 0 when they cannot be read.
  int ModemLines();
  void SetModemLines(int bits, bool on);

  termios original_;
  bool hasModemLines_;
};

}  // namespace host
