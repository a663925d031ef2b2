// How COM ports come to their host lines: opened when the program reaches them, or wired
// anew to a descriptor the program inherited.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/com_lines.h"
#include "platform/pc/machine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scripted_line.h"

namespace {

using namespace std::string_literals;

// A machine whose opener has a line for COM2 only and notes each port it is asked for. A test can
// so tell a port that was opened once from one that was tried again. The second opener, the one
// for inherited descriptors, stays empty.
class MachineLinesTest : public ::testing::Test {
 protected:
  MachineLinesTest() {
    machine.SetLineOpeners(pc::Machine::LineOpeners{[this](int comPort) -> host::Line* {
                                                      asked.push_back(comPort);
                                                      return comPort == 2 ? &line : nullptr;
                                                    },
                                                    {}});
  }
  // INT 14h function `function` for COM `comPort`.
  pc::Registers Call(uint8_t function, int comPort, uint8_t al = 0) {
    pc::Registers r;
    r.ax = static_cast<uint16_t>((function << 8) | al);
    // DX counts ports from 0: COM2 goes in as 1.
    r.dx = static_cast<uint16_t>(comPort - 1);
    machine.Interrupt(0x14, r);
    return r;
  }

  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
  testing_support::ScriptedLine line;
  std::vector<int> asked;  // the ports whose lines were opened, in turn
};

TEST_F(MachineLinesTest, APortsLineIsOpenedOnlyWhenTheProgramReachesIt) {
  struct Way {
    const char* what;
    std::function<void(pc::Machine&)> reach;
  };
  // 2F8h is the base of COM2's registers: +5 is the line status, +4 the modem control, where 0Bh
  // sets DTR, RTS and OUT2.
  const Way ways[] = {
      {"the FOSSIL", [](pc::Machine& m) { m.LineOf(2); }},
      {"its UART's registers", [](pc::Machine& m) { m.In(0x2F8 + 5); }},
      {"a write to them", [](pc::Machine& m) { m.Out(0x2F8 + 4, 0x0B); }},
  };
  for (const Way& way : ways) {
    // Each way gets a machine of its own, since a line opened by one way would already be there
    // for the next.
    pc::Machine fresh{clock, nullptr};
    std::vector<int> opened;
    fresh.SetLineOpeners(pc::Machine::LineOpeners{[&](int comPort) -> host::Line* {
                                                    opened.push_back(comPort);
                                                    return &line;
                                                  },
                                                  {}});
    fresh.Idle();
    EXPECT_TRUE(opened.empty()) << way.what << ": the idle wait opens nothing";
    way.reach(fresh);
    // The second reach must find the line kept from the first: `opened` would otherwise hold 2
    // twice.
    way.reach(fresh);
    EXPECT_EQ(opened, std::vector<int>{2}) << way.what;
    EXPECT_EQ(fresh.LineOf(2), &line) << way.what;
  }
}

// The status call through the FOSSIL opens the line. Changing the resident driver afterwards must
// keep it, as the new driver reads the 'k' from the same line without asking the opener again.
TEST_F(MachineLinesTest, ThroughTheDriversToo) {
  Call(0x03, 2);
  EXPECT_EQ(asked, std::vector<int>{2});
  machine.SetResidentDriver(pc::ResidentDriver::Digi);
  line.Type("k");
  EXPECT_EQ(Call(0x02, 2).al(), 'k');
  EXPECT_EQ(asked, std::vector<int>{2}) << "opened once";
}

TEST_F(MachineLinesTest, APortThatCouldNotBeOpenedStaysAbsentAndIsNotTriedAgain) {
  // AX goes in as 0400h, so 0 is an answer and not the call's own value left standing.
  EXPECT_EQ(Call(0x04, 1).ax, 0) << "no FOSSIL answers for the port";
  EXPECT_EQ(Call(0x04, 1).ax, 0);
  EXPECT_EQ(machine.In(0x3F8 + 1), 0xFF) << "no UART";
  // Two driver calls and a register read made one attempt between them: a null from the opener is
  // remembered like a line.
  EXPECT_EQ(asked, std::vector<int>{1});
}

// The wiring as the programs have it, COM1 unset on a machine without serial ports.
class WiredDescriptorTest : public ::testing::Test {
 protected:
  // The machine gets ends[0], and the test plays the caller on ends[1]. This is done here and not
  // in a constructor because ASSERT_EQ returns from its function, which a constructor does not
  // allow.
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    machine.SetLineOpeners(
        pc::Machine::LineOpeners{[this](int comPort) { return lines.Open(comPort); },
                                 [this](int comPort, int descriptor, bool telnet) {
                                   return lines.OpenInherited(comPort, descriptor, telnet);
                                 }});
  }
  void TearDown() override {
    close(ends[0]);
    close(ends[1]);
  }
  pc::Registers Call(uint8_t function, uint8_t al = 0) {
    pc::Registers r;
    r.ax = static_cast<uint16_t>((function << 8) | al);
    r.dx = 0;
    machine.Interrupt(0x14, r);
    return r;
  }
  // What the caller has been sent, taken in a single read after waiting at most five seconds.
  // Silence, a closed socket and an error all give an empty text, so a test that expects bytes
  // fails instead of hanging.
  std::string Received() {
    pollfd polled{ends[1], POLLIN, 0};
    if (poll(&polled, 1, 5000) <= 0) return "";
    char buffer[4096];
    ssize_t count = read(ends[1], buffer, sizeof buffer);
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : "";
  }

  int ends[2] = {-1, -1};
  host::ComLines lines{{"", "", "", ""}, std::nullopt, false, "/nonexistent"};
  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
};

TEST_F(WiredDescriptorTest, ASocketBecomesTheCallersPortInTelnet) {
  ASSERT_TRUE(machine.WireInheritedLine(1, ends[0], pc::InheritedLineSpeech::Telnet));
  EXPECT_EQ(Call(0x04).ax, 0x1954) << "the FOSSIL has its port";
  Call(0x01, 0xFF);
  Call(0x08);  // flush
  EXPECT_EQ(Received(), "\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x01\xFF\xFB\x03\xFF\xFF"s);
  ASSERT_EQ(write(ends[1], "\xFF\xF1k", 3), 3);
  EXPECT_EQ(Call(0x02).al(), 'k');
  EXPECT_TRUE(lines.failure(1).empty());
}

TEST_F(WiredDescriptorTest, RawWhenNotTelnet) {
  ASSERT_TRUE(machine.WireInheritedLine(1, ends[0], pc::InheritedLineSpeech::Plain));
  Call(0x01, 0xFF);
  Call(0x08);
  EXPECT_EQ(Received(), "\xFF"s);
}

TEST_F(WiredDescriptorTest, ADescriptorThatIsNoLineLeavesThePortAsItWas) {
  int file = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  for (int descriptor : {file, -1, 987}) {
    EXPECT_FALSE(machine.WireInheritedLine(1, descriptor, pc::InheritedLineSpeech::Telnet))
        << descriptor;
    EXPECT_NE(lines.failure(1).find("descriptor " + std::to_string(descriptor)), std::string::npos)
        << lines.failure(1);
  }
  close(file);
  EXPECT_FALSE(machine.WireInheritedLine(5, ends[0], pc::InheritedLineSpeech::Telnet)) << "no COM5";
  EXPECT_EQ(Call(0x04).ax, 0) << "COM1 has no line of its own";
  ASSERT_TRUE(machine.WireInheritedLine(1, ends[0], pc::InheritedLineSpeech::Telnet))
      << "later wired all the same";
  EXPECT_EQ(Call(0x04).ax, 0x1954);
}

TEST(WiredDescriptorForUtf8CallersTest, TheCallersCharsetIsSpokenInsideTelnet) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  host::ComLines lines{{"", "", "", ""}, host::AmbiguousWidth::Narrow, false};
  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
  machine.SetLineOpeners(
      pc::Machine::LineOpeners{{}, [&](int comPort, int descriptor, bool telnet) {
                                 return lines.OpenInherited(comPort, descriptor, telnet);
                               }});
  ASSERT_TRUE(machine.WireInheritedLine(1, ends[0], pc::InheritedLineSpeech::Telnet));
  host::Line& line = *machine.LineOf(1);
  line.Send(0xDB);
  line.Flush();
  line.Flush();
  char buffer[64];
  ssize_t count = read(ends[1], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(count, 0))),
            "\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x01\xFF\xFB\x03"s + "█");
  close(ends[0]);
  close(ends[1]);
}

TEST(WiredDescriptorWithoutOpenersTest, AMachineWithoutOpenersWiresNothing) {
  testing_support::ManualClock clock;
  pc::Machine machine{clock, nullptr};
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  EXPECT_FALSE(machine.WireInheritedLine(1, ends[0], pc::InheritedLineSpeech::Telnet));
  EXPECT_EQ(machine.LineOf(1), nullptr);
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
