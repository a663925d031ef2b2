#include "platform/host/default_serial_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/scratch_directory.h"

namespace host {
namespace {

using testing_support::ScratchDirectory;

// A tree laid out as the kernel's /sys/class/tty: ttyS0 a 16550A that is the console,
// ttyS1 a 16550A, ttyS2 a port no UART answers, no ttyS3.
void MakeTtyClasses() {
  for (const char* directory : {"tty", "tty/console", "tty/ttyS0", "tty/ttyS1", "tty/ttyS2"})
    mkdir(directory, 0755);
  ScratchDirectory::Write("tty/console/active", "tty0 ttyS0\n");
  ScratchDirectory::Write("tty/ttyS0/type", "4\n");
  ScratchDirectory::Write("tty/ttyS1/type", "4\n");
  ScratchDirectory::Write("tty/ttyS2/type", "0\n");
}

TEST(DefaultSerialPortTest, OnlyARealUartThatIsNotTheConsole) {
  ScratchDirectory dir;
  MakeTtyClasses();
  const struct {
    int comPort;
    std::string path;
    std::string unusable;
  } cases[] = {
      {1, "/dev/ttyS0", "/dev/ttyS0 is the system console"},
      {2, "/dev/ttyS1", ""},
      {3, "/dev/ttyS2", "/dev/ttyS2 has no UART behind it"},
      {4, "/dev/ttyS3", "/dev/ttyS3 is no serial port of this machine"},
  };
  for (const auto& c : cases) {
    DefaultSerialPort port = FindDefaultSerialPort(c.comPort, "tty");
    EXPECT_EQ(port.path, c.path);
    std::string setting = "PINBOD_COM" + std::to_string(c.comPort);
    EXPECT_EQ(port.unusable, c.unusable.empty() ? ""
                                                : setting + " is not set, and " + c.unusable +
                                                      ": set " + setting + " to the caller's line")
        << c.path;
  }
}

}  // namespace
}  // namespace host
