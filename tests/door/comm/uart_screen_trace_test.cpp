// What the door's UART driver does at the chip while a screen goes out, compared access
// by access with a trace kept in the fixture: the virtual PC under the driver may get
// faster, but the driver must read and write the same registers with the same values in
// the same order, and take the same interrupts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "door/comm/port_front_end.h"
#include "door/comm/uart_port.h"
#include "door/session/display.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using testing_support::ScratchDirectory;

const std::string kFixture = PINBOD_TEST_FIXTURE_DIR "/uart_screen_trace.txt";

// One event a line: I or O, the port and the value in hexadecimal; Q and the IRQ for an
// interrupt taken.
std::string Show(const std::vector<pc::Machine::PortEvent>& trace) {
  std::string shown;
  for (const pc::Machine::PortEvent& event : trace) {
    char line[16];
    if (event.kind == pc::Machine::PortEvent::Irq)
      std::snprintf(line, sizeof line, "Q %d\n", event.port);
    else
      std::snprintf(line, sizeof line, "%c %X %02X\n", event.kind, event.port, event.value);
    shown += line;
  }
  return shown;
}

// A screen of coloured lines with a page prompt in it; the caller types a key while it
// goes out (taken by the receive interrupt and kept for the prompt, which it answers)
// and picks at the menu.
TEST(UartScreenTraceTest, AScreenReachesTheChipAsTheTraceSays) {
  ScratchDirectory dir;
  std::string screen;
  for (int line = 1; line <= 26; ++line)
    screen += "\x1b[" + std::to_string(31 + line % 7) + "m line " + std::to_string(line) + "\r\n";
  ScratchDirectory::Write("screen.ans", screen);

  testing_support::TestDoor t;
  t.console().SetWindow(1, 1, 80, 24);
  t.machine.SetResidentDriver(pc::ResidentDriver::None);
  t.machine.AttachLine(1, &t.caller);
  t.door.config.caller.localOnly = false;
  t.door.config.control.comPort = 1;
  door::SelectBackEnd(t.door, door::kUartPort);
  door::WritePortTable(t.door, door::ReadPortTable(t.door));
  t.caller.TypeWhenSent("line 5\r\n", "x");
  t.caller.TypeWhenSent("...", "q");
  t.machine.TracePorts();

  ASSERT_TRUE(door::OpenPort(t.door, 1));
  door::SetLineRate(t.door, 19200);
  EXPECT_EQ(door::ShowMenu(t.door, "screen.ans"), 'q');
  door::DrainOutput(t.door);
  door::ClosePort(t.door, 1);

  std::string trace = Show(t.machine.TakePortTrace());
  std::ifstream fixture(kFixture, std::ios::binary);
  std::string expected(std::istreambuf_iterator<char>(fixture), {});
  if (trace != expected) {
    std::string written = (dir.path().parent_path() / "uart_screen_trace.actual.txt").string();
    std::ofstream(written, std::ios::binary) << trace;
    FAIL() << "the trace differs from " << kFixture << "; this run's is in " << written;
  }
}

}  // namespace
