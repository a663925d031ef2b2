/*
 * Runs TtyLine, OpenHostLine and RawModeGuard against a pseudo terminal, so no serial port is
 * needed. Tests open the slave by its path or pass on its descriptor, then check the bytes at the
 * master end and the terminal settings through the fixture's own slave descriptor. Most of them
 * follow one life cycle: settings noted, line opened and used, line destroyed, settings compared.
 */
#include "platform/host/tty_line.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/host/host_lines.h"

namespace host {
namespace {

std::string EveryByte() {
  std::string bytes;
  // The counter is an int because a uint8_t would wrap to 0 and never reach 256.
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

// A pty as a BBS would leave it (cooked mode, echo on); the test holds the master end,
// the caller's side.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    path = name;
  }
  void TearDown() override {
    if (master >= 0) close(master);
    // The slave stays open for the whole test, so its settings can still be read after a line on
    // it is gone.
    close(slave);
  }
  void CloseMaster() {
    close(master);
    master = -1;
  }
  termios SlaveSettings() {
    termios settings{};
    // Settings belong to the terminal, not to one descriptor, so this shows what the line changed
    // through its own.
    tcgetattr(slave, &settings);
    return settings;
  }
  // Reads from the master until `size` bytes came, each wait with a deadline.
  std::string ReadFromMaster(size_t size) {
    std::string got;
    while (got.size() < size) {
      pollfd polled{master, POLLIN, 0};
      if (poll(&polled, 1, 5000) <= 0) break;
      char buffer[512];
      ssize_t count = read(master, buffer, sizeof buffer);
      if (count <= 0) break;
      got.append(buffer, static_cast<size_t>(count));
    }
    return got;
  }
  // What the line receives, waiting on its descriptor with a deadline.
  std::string ReceiveFrom(Line& line, size_t size) {
    std::string got;
    while (got.size() < size) {
      // Received before polling: bytes the line has already buffered would not wake poll. If the
      // line gives -1, poll ignores it and the wait ends after five seconds.
      if (auto byte = line.Receive()) {
        got += static_cast<char>(*byte);
        continue;
      }
      pollfd polled{line.ReadinessDescriptor(), POLLIN, 0};
      if (poll(&polled, 1, 5000) <= 0) break;
    }
    return got;
  }

  int master = -1;
  int slave = -1;
  std::string path;
};

TEST(TtyLineTest, OnlyATerminalThatOpensIsALine) {
  // One path does not exist, one opens but is no terminal, and one is a directory.
  for (const char* path : {"/nonexistent/ttyS9", "/dev/null", "/"})
    EXPECT_EQ(TtyLine::Open(path), nullptr) << path;
}

TEST_F(PtyTest, EveryByteValuePassesUnchangedBothWays) {
  std::unique_ptr<TtyLine> line = TtyLine::Open(path);
  ASSERT_NE(line, nullptr);
  line->SetRate(38400);
  for (char c : EveryByte()) line->Send(static_cast<uint8_t>(c));
  line->Flush();
  // Output processing would show here: with newline translation on, 0Ah would arrive as 0Dh 0Ah.
  EXPECT_EQ(ReadFromMaster(256), EveryByte());
  ASSERT_EQ(write(master, EveryByte().data(), 256), 256);
  EXPECT_EQ(ReceiveFrom(*line, 256), EveryByte());
  pollfd echoed{master, POLLIN, 0};
  EXPECT_EQ(poll(&echoed, 1, 0), 0) << "nothing is echoed";
}

TEST_F(PtyTest, RawOnlyOnceUsedAndGivenBackAtTheEnd) {
  termios before = SlaveSettings();
  // Makes sure the pty starts in cooked mode, or the checks for raw mode would prove nothing.
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  std::unique_ptr<TtyLine> line = TtyLine::Open(path);
  EXPECT_NE(SlaveSettings().c_lflag & ICANON, 0u) << "an unused port is left alone";
  line->SetDataTerminalReady(true);
  termios raw = SlaveSettings();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  // CLOCAL must be set and HUPCL clear, so the driver ignores the modem lines and the last close
  // does not drop DTR.
  EXPECT_EQ(raw.c_cflag & (CLOCAL | HUPCL), static_cast<tcflag_t>(CLOCAL));
  line.reset();
  termios after = SlaveSettings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~HUPCL) << "closing must not hang up";
}

TEST_F(PtyTest, RatesComeToTheNearestStandardOne) {
  const std::pair<uint32_t, speed_t> cases[] = {
      {300, B300},     {2400, B2400},     {9600, B9600}, {38400, B38400},
      {56000, B57600}, {115200, B115200}, {100, B300},   {1000000, B230400},
  };
  std::unique_ptr<TtyLine> line = TtyLine::Open(path);
  // One line takes all the rates in turn, so each must replace the one before. 56000 goes to
  // 57600, 1600 away, not to 38400; 100 and 1000000 lie outside the table's range and come to its
  // ends.
  for (const auto& [rate, speed] : cases) {
    line->SetRate(rate);
    termios settings = SlaveSettings();
    EXPECT_EQ(cfgetospeed(&settings), speed) << rate;
  }
}

TEST_F(PtyTest, APtyHasCarrierAndClearToSendUntilTheOtherEndCloses) {
  std::unique_ptr<TtyLine> line = TtyLine::Open(path);
  // A pty has no modem lines to ask, so carrier and clear-to-send must count as present until the
  // master closes.
  EXPECT_TRUE(line->CarrierDetect());
  EXPECT_TRUE(line->ClearToSend());
  CloseMaster();
  EXPECT_FALSE(line->CarrierDetect());
  EXPECT_EQ(line->ReadinessDescriptor(), -1);
}

TEST_F(PtyTest, ThePathOfTheProgramsOwnTerminalIsMarked) {
  // The pty stands in for the program's standard output for the moment.
  int savedOutput = dup(STDOUT_FILENO);
  dup2(slave, STDOUT_FILENO);
  // The answer is kept and checked only after standard output is back, since a failure message
  // printed now would go into the pty.
  bool onStdio = SettingReachesStdio(path);
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);
  EXPECT_TRUE(onStdio);
  EXPECT_FALSE(SettingReachesStdio(path));
}

TEST_F(PtyTest, AnInheritedTerminalIsRawWhileItsLineLives) {
  termios before = SlaveSettings();
  {
    HostLine opened = OpenHostLine("fd:" + std::to_string(slave));
    ASSERT_NE(opened.line, nullptr);
    EXPECT_EQ(SlaveSettings().c_lflag & (ICANON | ECHO), 0u);
    // With VMIN at 0 a read with nothing waiting could return 0, which looks like the end of the
    // stream.
    EXPECT_EQ(SlaveSettings().c_cc[VMIN], 1);
  }
  termios after = SlaveSettings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// Saving the settings again at the second mention would record raw mode, and giving those back
// last would leave the terminal raw.
TEST_F(PtyTest, TheGuardGivesBackTheFirstSettingsOfATerminalNamedTwice) {
  termios before = SlaveSettings();
  { RawModeGuard guard({slave, slave}); }
  EXPECT_EQ(SlaveSettings().c_lflag, before.c_lflag);
}

}  // namespace
}  // namespace host
