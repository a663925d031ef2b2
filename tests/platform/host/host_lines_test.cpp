/*
 * Opens host lines from settings and from inherited descriptors and checks what reaches the far
 * end. A Listener or a socketpair plays the host: a test opens the line, sends and flushes, then
 * reads the other end with ReadSome. The other tests cover settings and descriptors that must be
 * refused with a telling failure text, and whether a setting and a descriptor lead to the same
 * terminal or file.
 */
#include "platform/host/host_lines.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/support/scratch_directory.h"

namespace host {
namespace {

using namespace std::string_literals;

// The s suffix keeps the zero bytes: taken as a plain C string, this would end after its first two
// bytes instead of holding all twelve.
const std::string kTelnetOffers = "\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x01\xFF\xFB\x03"s;

// Waits at most five seconds, then takes what one read gives. A timeout, an error and a closed
// peer all come back as an empty string, so a failing test reports a mismatch instead of hanging
// here.
std::string ReadSome(int descriptor) {
  pollfd polled{descriptor, POLLIN, 0};
  if (poll(&polled, 1, 5000) <= 0) return "";
  char buffer[4096];
  ssize_t count = read(descriptor, buffer, sizeof buffer);
  return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : "";
}

// A socket on the loopback address waiting for the door to connect, as some hosts do.
class Listener {
 public:
  Listener() : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // The port is left zero, so the system picks a free one and tests cannot collide on a fixed
    // number. getsockname then reads the chosen port back for setting().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), size), 0);
    // The backlog lets the system complete a connection before Accept is called, so one thread can
    // open the line first and accept it afterwards.
    EXPECT_EQ(listen(socket_, 1), 0);
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    if (accepted_ >= 0) close(accepted_);
    close(socket_);
  }
  std::string setting(const std::string& before = "") const {
    return before + "tcp:127.0.0.1:" + std::to_string(port_);
  }
  int Accept() { return accepted_ = accept(socket_, nullptr, nullptr); }

 private:
  int socket_;
  int port_ = 0;
  int accepted_ = -1;
};

TEST(ConnectedLineTest, ARawLinePassesEveryByteAsItIs) {
  Listener host;
  HostLine opened = OpenHostLine(host.setting());
  ASSERT_NE(opened.line, nullptr) << opened.failure;
  int peer = host.Accept();
  // 0xFF is the byte telnet escapes by doubling. A raw line must send it once.
  opened.line->Send(0xFF);
  opened.line->Send('a');
  opened.line->Flush();
  // The literal is split because in "\xFFa" the letter a would be read as one more hex digit.
  EXPECT_EQ(ReadSome(peer), "\xFF"s + "a");
}

TEST(ConnectedLineTest, MarkedAsTelnetItNegotiates) {
  // The mark is recognised in either case.
  for (const char* marked : {"telnet:", "TELNET:"}) {
    Listener host;
    HostLine opened = OpenHostLine(host.setting(marked));
    ASSERT_NE(opened.line, nullptr) << opened.failure;
    int peer = host.Accept();
    opened.line->Send(0xFF);
    opened.line->Flush();
    // The offers go out ahead of the first data, and the 0xFF sent is doubled: twelve bytes and
    // then two.
    EXPECT_EQ(ReadSome(peer), kTelnetOffers + "\xFF\xFF") << marked;
  }
}

TEST(ConnectedLineTest, TheHostClosingIsCarrierLoss) {
  Listener host;
  HostLine opened = OpenHostLine(host.setting("telnet:"));
  ASSERT_NE(opened.line, nullptr) << opened.failure;
  close(host.Accept());
  // A closed peer makes a socket readable although no byte is waiting, so readiness must not be
  // reported from that alone.
  EXPECT_FALSE(opened.line->ReceiveReady());
  EXPECT_FALSE(opened.line->CarrierDetect());
}

TEST(InheritedLineTest, ATelnetMarkedDescriptorNegotiates) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  {
    // The inner scope destroys the line before the descriptor is tested below.
    HostLine opened = OpenHostLine("telnet:fd:" + std::to_string(ends[0]));
    ASSERT_NE(opened.line, nullptr) << opened.failure;
    // Nothing has been sent, so the offers alone must come out of this flush.
    opened.line->Flush();
    EXPECT_EQ(ReadSome(ends[1]), kTelnetOffers);
  }
  // F_GETFD gives -1 for a closed descriptor. Zero also shows that the close-on-exec flag was not
  // set on it.
  EXPECT_EQ(fcntl(ends[0], F_GETFD), 0) << "an inherited descriptor stays open";
  close(ends[0]);
  close(ends[1]);
}

TEST(InheritedLineTest, OnlyASocketPipeOrTerminalIsALine) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_NE(OpenInheritedLine(ends[0], false).line, nullptr) << "a pipe";
  int file = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Two open descriptors of the wrong kind and two numbers that are not open take the same path:
  // no line, and a failure text that holds the number, such as "descriptor 987".
  for (int descriptor : {file, directory, -1, 987}) {
    HostLine opened = OpenInheritedLine(descriptor, true);
    EXPECT_EQ(opened.line, nullptr) << descriptor;
    EXPECT_NE(opened.failure.find("descriptor " + std::to_string(descriptor)), std::string::npos)
        << opened.failure;
  }
  close(file);
  close(directory);
  close(ends[0]);
  close(ends[1]);
}

TEST(HostLineFailureTest, ALineThatCannotBeOpenedSaysWhy) {
  // The temporary Listener is destroyed at the end of this statement, which leaves a port number
  // that was valid but now refuses connections.
  std::string refused = Listener().setting();  // nobody listens there any more
  struct Case {
    std::string setting;
    std::string told;
  };
  // Each text needs only to occur somewhere in the failure. The unknown service row stops after
  // the colon because the wording of the reason is the resolver's own.
  const Case cases[] = {
      {refused, refused + ": Connection refused"},
      {"tcp:127.0.0.1", "not HOST:PORT"},
      {"tcp::23", "not HOST:PORT"},
      {"tcp:127.0.0.1:", "not HOST:PORT"},
      {"tcp:127.0.0.1:no-such-service", "tcp:127.0.0.1:no-such-service: "},
      {"telnet:/dev/ttyS0", "telnet needs stdio, fd:N or tcp:HOST:PORT"},
      {"/nonexistent/tty", "/nonexistent/tty: No such file or directory"},
  };
  for (const Case& c : cases) {
    HostLine opened = OpenHostLine(c.setting);
    EXPECT_EQ(opened.line, nullptr) << c.setting;
    EXPECT_NE(opened.failure.find(c.told), std::string::npos)
        << c.setting << ": " << opened.failure;
  }
}

// A pty whose terminal side is open twice, as a caller's line and as a program's
// standard error would be.
struct Pty {
  Pty() {
    char name[64];
    openpty(&master, &slave, name, nullptr, nullptr);
    path = name;
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  int master = -1, slave = -1;
  std::string path;
};

TEST(SettingReachesTest, ALineReachesTheTerminalOrFileBehindADescriptor) {
  testing_support::ScratchDirectory dir;
  Pty caller, sysop;
  int sameTerminal = open(caller.path.c_str(), O_RDWR | O_NOCTTY);
  testing_support::ScratchDirectory::Write("log", "");
  int file = open("log", O_RDONLY);
  // A setting reaches a descriptor through what is open behind it, whether named by path or by
  // number, and a telnet mark does not change that. Plain files count too, as the log row shows. A
  // descriptor that is not open, such as 999, gives false on either side.
  const struct {
    std::string setting;
    int descriptor;
    bool reaches;
  } cases[] = {
      {caller.path, caller.slave, true},
      {caller.path, sameTerminal, true},
      {caller.path, sysop.slave, false},
      {"fd:" + std::to_string(caller.slave), sameTerminal, true},
      {"fd:" + std::to_string(file), sameTerminal, false},
      {"log", file, true},
      {"/dev/ttyS3", sameTerminal, false},
      {"fd:999", sameTerminal, false},
      {"telnet:fd:" + std::to_string(caller.slave), sameTerminal, true},
      {"tcp:127.0.0.1:23", sameTerminal, false},
      {caller.path, 999, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SettingReaches(c.setting, c.descriptor), c.reaches)
        << c.setting << " and descriptor " << c.descriptor;
  close(sameTerminal);
  close(file);
}

}  // namespace
}  // namespace host
