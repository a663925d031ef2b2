// The line of a COM port whose setting is unset: its own serial port (/dev/ttyS0 for
// COM1 .. /dev/ttyS3 for COM4), but only a real UART that is not the system console. A
// remote session must never go out on the kernel's console or on a port no UART answers.
#pragma once

#include <string>

namespace host {

struct DefaultSerialPort {
  std::string path;  // /dev/ttySn
  // Why the port cannot be the caller's line, for the sysop, naming the setting to make;
  // empty when it can.
  std::string unusable;
};

// Asked of the kernel's tty classes in `ttyClasses` (/sys/class/tty): ttySn/type names
// the UART (0: none answers), console/active the devices the console writes to.
DefaultSerialPort FindDefaultSerialPort(int comPort,
                                        const std::string& ttyClasses = "/sys/class/tty");

}  // namespace host
