// The lines of the COM ports as the sysop set them and as a host hands them over.
#include "platform/host/com_lines.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>

namespace host {
namespace {

// Both ends of a socket pair: the host's socket and its far end.
struct SocketPair {
  SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends); }
  ~SocketPair() {
    close(ends[0]);
    close(ends[1]);
  }
  int door() const { return ends[0]; }
  int ends[2] = {-1, -1};
};

// The comm type 2 handle of DOOR32.SYS and the sysop's setting of the port.
TEST(ComLinesTest, ASetLineWinsOverTheHandleTheUnsetOneTakesIt) {
  SocketPair set, unset;
  std::array<std::string, 4> settings = {"fd:" + std::to_string(set.door()), "", "", ""};
  ComLines lines(settings, std::nullopt, false);
  std::string handle = std::to_string(unset.door());
  ASSERT_NE(lines.OpenInherited(1, unset.door(), true), nullptr);
  EXPECT_EQ(lines.inUse(1), settings[0] + " (door32.sys's fd:" + handle + " not used)");
  ASSERT_NE(lines.OpenInherited(2, unset.door(), true), nullptr);
  EXPECT_EQ(lines.inUse(2), "telnet:fd:" + handle + " (from door32.sys)");
}

TEST(ComLinesTest, AnUnsetPortWithoutASerialPortOfItsOwnHasNoLineAndSaysWhichSetting) {
  ComLines lines({"", "", "", ""}, std::nullopt, false, "/nonexistent");
  EXPECT_EQ(lines.Open(3), nullptr);
  EXPECT_TRUE(lines.unset(3));
  EXPECT_EQ(lines.failure(3),
            "PINBOD_COM3 is not set, and /dev/ttyS2 is no serial port of this machine: set "
            "PINBOD_COM3 to the caller's line");
  EXPECT_EQ(lines.inUse(3), "");
}

TEST(ComLinesTest, ASetLineThatCannotBeOpenedIsNoMissingSetting) {
  ComLines lines({"/nonexistent/tty", "", "", ""}, std::nullopt, false, "/nonexistent");
  EXPECT_EQ(lines.Open(1), nullptr);
  EXPECT_FALSE(lines.unset(1));
  EXPECT_EQ(lines.failure(1), "/nonexistent/tty: No such file or directory");
}

}  // namespace
}  // namespace host
