// A session from DOOR32.SYS: the socket the host passed on is the caller's port, spoken to
// in telnet through the FOSSIL; without a socket the caller is on the COM port's line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "door/session/session.h"
#include "door/session/terminal.h"
#include "door/state/fatal_start_error.h"
#include "platform/host/com_lines.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_door.h"

namespace {

using namespace std::string_literals;
using testing_support::ScratchDirectory;

// The s suffix keeps the zero bytes; as a plain C string this would end at the first of them. In
// telnet terms: will and do binary, will echo, will suppress go-ahead.
const std::string kOffers = "\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x01\xFF\xFB\x03"s;

class Door32SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The door is handed ends[0] by number and the test reads ends[1], so nothing needs a network.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // COM1's own setting is the scripted caller, as PINBOD_COM1=stdio would be.
    t.machine.SetLineOpeners(pc::Machine::LineOpeners{
        [this](int comPort) -> host::Line* { return comPort == 1 ? &t.caller : nullptr; },
        [this](int comPort, int descriptor, bool telnet) {
          return lines.OpenInherited(comPort, descriptor, telnet);
        }});
    ScratchDirectory::Write("pinbod.ctl", "BBSTYPE DOOR32\r\nFOSSIL\r\n");
  }
  void TearDown() override {
    close(ends[0]);
    close(ends[1]);
  }

  // Only the first two lines vary. Of the fixed ones, the seventh, not the sixth, gives the
  // caller's name the tests expect, and the last gives node 2.
  void WriteDoor32(const std::string& commType, const std::string& handle) {
    ScratchDirectory::Write("door32.sys", commType + "\r\n" + handle +
                                              "\r\n115200\r\nQuillmere 1.0\r\n17\r\nJonas "
                                              "Berger\r\nMara Quill\r\n20\r\n45\r\n1\r\n2\r\n");
  }
  // Starts the session and greets the caller; the exit status.
  int Run() {
    return t.machine.RunProgram([&] {
      door::StartSession(t.door, "pinbod.ctl");
      door::Print(t.door, "hello");
      door::DrainOutput(t.door);
    });
  }
  // What the door sent on the socket until `marker`; empty when it did not come.
  std::string ReceivedUntil(const std::string& marker) {
    std::string received;
    pollfd polled{ends[1], POLLIN, 0};
    char buffer[4096];
    // The five seconds are for each wait, not for the whole read. A timeout, an error or the end
    // of the stream leaves the loop.
    while (received.find(marker) == std::string::npos && poll(&polled, 1, 5000) > 0) {
      ssize_t count = read(ends[1], buffer, sizeof buffer);
      if (count <= 0) break;
      received.append(buffer, static_cast<size_t>(count));
    }
    // Text that came without the marker is dropped, so a caller comparing its start fails too.
    return received.find(marker) == std::string::npos ? "" : received;
  }

  ScratchDirectory dir;
  testing_support::TestDoor t;
  host::ComLines lines{{"", "", "", ""}, std::nullopt, false, "/nonexistent"};
  // -1 is no descriptor, so TearDown closes nothing real if socketpair failed.
  int ends[2] = {-1, -1};
};

TEST_F(Door32SessionTest, TheSocketIsTheCallersPortInTelnet) {
  WriteDoor32("2", std::to_string(ends[0]));
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(t.door.config.caller.localOnly);
  EXPECT_EQ(t.door.config.control.comPort, 1);
  std::string received = ReceivedUntil("hello");
  EXPECT_EQ(received.substr(0, kOffers.size()), kOffers) << received;
  EXPECT_EQ(t.TakeSent(), "") << "nothing on COM1's own line";
  EXPECT_EQ(t.door.config.caller.userFirstName, "MARA");
  EXPECT_EQ(t.door.config.switches.nodeNumber, 2);
}

TEST_F(Door32SessionTest, WithoutASocketTheCallerIsOnTheComPortsLine) {
  const std::pair<const char*, const char*> cases[] = {{"2", "-1"}, {"2", "0"}, {"1", "5"}};
  for (auto [commType, handle] : cases) {
    testing_support::TestDoor fresh;
    std::swap(t.door.config, fresh.door.config);
    WriteDoor32(commType, handle);
    t.caller.sent.clear();
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(t.door.config.caller.localOnly) << commType << " " << handle;
    EXPECT_NE(t.caller.sent.find("hello"), std::string::npos) << commType << " " << handle;
  }
  pollfd polled{ends[1], POLLIN, 0};
  EXPECT_EQ(poll(&polled, 1, 0), 0) << "the socket stayed silent";
}

TEST_F(Door32SessionTest, ASocketThatIsNoLineIsAStartUpError) {
  int file = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  for (int handle : {987, file}) {
    t.console().ClearWindow();
    WriteDoor32("2", std::to_string(handle));
    EXPECT_EQ(Run(), door::kCallerLineFailed);
    EXPECT_TRUE(t.ScreenShows("ERROR: Cannot use the caller's socket " + std::to_string(handle)))
        << handle;
    EXPECT_FALSE(t.ScreenShows("hello"));
    EXPECT_EQ(t.TakeSent(), "") << "nothing went to COM1's own line";
    EXPECT_TRUE(t.machine.video().cursorVisible()) << "the exit work ran";
  }
  close(file);
}

// The ways hosts hand a caller over with DOOR32.SYS, as door32.md tells of them, wired as
// the programs wire them: COM1's setting (a line of its own here, as PINBOD_COM1=stdio
// would be) or none, and the socket line 2 may name, which the host keeps open.
TEST(Door32HostsTest, TheCallerIsWhereEachHostPutsIt) {
  struct Case {
    const char* host;
    const char* commType;
    bool namesTheSocket;  // line 2 is the socket's number, else -1
    bool comSet;
    bool onSocket;  // the caller is on the socket, else on COM1's own line
  } const cases[] = {
      {"doors on stdio, comm type 0", "0", false, true, false},
      {"doors on stdio, comm type 2", "2", false, true, false},
      {"on a pty, its own socket with comm type 0", "0", true, true, false},
      {"passes the caller's socket", "2", true, false, true},
      {"relays the socket into a pty and leaves it open", "2", true, true, false},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    ScratchDirectory::Write("pinbod.ctl", "BBSTYPE DOOR32\r\nFOSSIL\r\n");
    int own[2], socket[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, own), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket), 0);
    std::string handle = c.namesTheSocket ? std::to_string(socket[0]) : "-1";
    ScratchDirectory::Write("door32.sys", std::string(c.commType) + "\r\n" + handle +
                                              "\r\n115200\r\nHost\r\n1\r\nA\r\nB\r\n20\r\n45\r\n"
                                              "1\r\n1\r\n");
    {
      testing_support::TestDoor t;
      t.machine.SetNoSysopTerminal();
      std::string setting = c.comSet ? "fd:" + std::to_string(own[0]) : "";
      host::ComLines lines({setting, "", "", ""}, std::nullopt, false, "/nonexistent");
      t.machine.SetLineOpeners(
          pc::Machine::LineOpeners{[&lines](int comPort) { return lines.Open(comPort); },
                                   [&lines](int comPort, int descriptor, bool telnet) {
                                     return lines.OpenInherited(comPort, descriptor, telnet);
                                   }});
      int status = t.machine.RunProgram([&] {
        door::StartSession(t.door, "pinbod.ctl");
        door::Print(t.door, "hello");
        door::DrainOutput(t.door);
      });
      EXPECT_EQ(status, 0) << c.host;
    }
    auto heard = [](int end) {
      std::string received(65536, '\0');
      ssize_t count = recv(end, received.data(), received.size(), MSG_DONTWAIT);
      return received.substr(0, count > 0 ? static_cast<size_t>(count) : 0);
    };
    std::string onSocket = heard(socket[1]), onOwn = heard(own[1]);
    EXPECT_EQ(onSocket.find("hello") != std::string::npos, c.onSocket) << c.host;
    EXPECT_EQ(onOwn.find("hello") != std::string::npos, !c.onSocket) << c.host;
    EXPECT_EQ(c.onSocket ? onOwn : onSocket, "") << c.host << ": the other stays silent";
    for (int end : {own[0], own[1], socket[0], socket[1]}) close(end);
  }
}

}  // namespace
