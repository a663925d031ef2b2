// A caller's line on a TCP socket: the socket's options while the door has it, and the
// blocks it is written in.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/host/socket_options.h"
#include "platform/host/stream_line.h"

namespace host {
namespace {

// Both ends of a loopback connection.
struct Connection {
  Connection() {
    int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(listening, reinterpret_cast<sockaddr*>(&address), size);
    listen(listening, 1);
    getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size);
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(caller, reinterpret_cast<sockaddr*>(&address), size);
    door = accept(listening, nullptr, nullptr);
    close(listening);
  }
  ~Connection() {
    close(caller);
    close(door);
  }
  size_t Unread() const {
    int waiting = 0;
    ioctl(caller, FIONREAD, &waiting);
    return static_cast<size_t>(waiting);
  }
  int caller = -1, door = -1;
};

TEST(SocketLineTest, AnInheritedSocketHasTheCallersOptionsWhileTheDoorHasIt) {
  Connection connection;
  std::optional<TcpOptions> before = ReadTcpOptions(connection.door);
  ASSERT_TRUE(before.has_value());
  ASSERT_FALSE(*before == kCallerLineTcpOptions);
  {
    StreamLine line(connection.door, connection.door, false);
    EXPECT_EQ(ReadTcpOptions(connection.door), kCallerLineTcpOptions);
  }
  EXPECT_EQ(ReadTcpOptions(connection.door), before) << "the host's socket as it gave it";
}

TEST(SocketLineTest, OnlyTcpSocketsHaveTcpOptions) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(ReadTcpOptions(pair[0]));
  EXPECT_FALSE(ReadTcpOptions(ends[1]));
  for (int descriptor : {pair[0], pair[1], ends[0], ends[1]}) close(descriptor);
}

TEST(SocketLineTest, ASocketIsWrittenInBlocksOfSixtyFourKib) {
  Connection connection;
  StreamLine line(connection.door, connection.door, false);
  std::string screen(60000, 'x');
  line.SendWhole(screen);
  EXPECT_EQ(connection.Unread(), 0u) << "a terminal's line would have written 4 KiB blocks";
  line.Flush();
  EXPECT_EQ(connection.Unread(), screen.size());
}

}  // namespace
}  // namespace host
