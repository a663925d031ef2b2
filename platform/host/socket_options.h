// What a caller's line on a TCP socket needs of the socket: small writes go at once (a
// screen's last bytes never wait for the reader's delayed acknowledgement), and a peer
// that is gone, whether silent or with our bytes unanswered, is found in minutes rather
// than the quarter of an hour the system takes by itself.
#pragma once

#include <optional>

namespace host {

struct TcpOptions {
  int noDelay;
  int keepAlive;
  int keepIdleSeconds;      // quiet time before the first probe
  int keepIntervalSeconds;  // between probes
  int keepCount;            // probes unanswered before the connection is dropped
  int userTimeoutMs;        // how long sent bytes may stay unacknowledged
  bool operator==(const TcpOptions&) const = default;
};

// Three minutes to find a dead peer either way.
inline constexpr TcpOptions kCallerLineTcpOptions{1, 1, 60, 20, 6, 180000};

// The options as they are, when `descriptor` is a TCP socket; nothing otherwise.
std::optional<TcpOptions> ReadTcpOptions(int descriptor);
void WriteTcpOptions(int descriptor, const TcpOptions& options);

}  // namespace host
