#include "platform/host/host_lines.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/host/ascii_case.h"
#include "platform/host/stream_line.h"
#include "platform/host/telnet_line.h"
#include "platform/host/tty_line.h"

namespace host {

namespace {

// A host that is not there should not keep the door from telling so for long.
constexpr int kConnectTimeoutMs = 10000;

// What a descriptor reaches: the device behind a terminal (so /dev/tty counts as the
// terminal it stands for), else the file or socket itself.
struct Endpoint {
  dev_t device;
  ino_t inode;  // 0 for a terminal, which its device names
  bool operator==(const Endpoint&) const = default;
};

std::optional<Endpoint> EndpointOf(int descriptor) {
  unsigned int terminal = 0;
  if (isatty(descriptor) && ioctl(descriptor, TIOCGDEV, &terminal) == 0)
    return Endpoint{static_cast<dev_t>(terminal), 0};
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return std::nullopt;
  return Endpoint{status.st_dev, status.st_ino};
}

// Whether `endpoint` is what one of `descriptors` reaches.
bool ReachesAny(const Endpoint& endpoint, std::initializer_list<int> descriptors) {
  for (int descriptor : descriptors)
    if (endpoint == EndpointOf(descriptor)) return true;
  return false;
}

// A device path, seen without opening it: a terminal by its device number, anything else
// by its file. /dev/tty stands for the controlling terminal, which is the one on any of
// the descriptors that is a terminal.
bool PathReaches(const std::string& path, std::initializer_list<int> descriptors) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  if (!S_ISCHR(status.st_mode))
    return ReachesAny(Endpoint{status.st_dev, status.st_ino}, descriptors);
  if (status.st_rdev == makedev(5, 0))
    return std::any_of(descriptors.begin(), descriptors.end(), isatty);
  return ReachesAny(Endpoint{status.st_rdev, 0}, descriptors) ||
         ReachesAny(Endpoint{status.st_dev, status.st_ino}, descriptors);
}

// The rest of `text` after `prefix`, matched without regard to case.
std::optional<std::string_view> After(std::string_view text, std::string_view prefix) {
  if (!EqualsIgnoringCase(text.substr(0, prefix.size()), prefix)) return std::nullopt;
  return text.substr(prefix.size());
}

// "fd:N" with N a decimal number; nothing for any other text.
std::optional<int> InheritedDescriptor(std::string_view setting) {
  std::optional<std::string_view> number = After(setting, "fd:");
  if (!number || number->empty()) return std::nullopt;
  int descriptor = -1;
  const char* end = number->data() + number->size();
  auto [stop, error] = std::from_chars(number->data(), end, descriptor);
  if (error != std::errc() || stop != end) return std::nullopt;
  return descriptor;
}

bool IsOpen(int descriptor) {
  return fcntl(descriptor, F_GETFD) >= 0;
}

HostLine Failed(std::string failure) {
  HostLine failed;
  failed.failure = std::move(failure);
  return failed;
}

std::string SystemError(const std::string& what) {
  return what + ": " + strerrordesc_np(errno);
}

// A stream line on the descriptors, in telnet when `telnet`.
std::unique_ptr<Line> StreamOn(int input, int output, bool owned, bool telnet) {
  auto line = std::make_unique<StreamLine>(input, output, owned);
  if (!telnet) return line;
  return std::make_unique<TelnetLine>(std::move(line));
}

HostLine InheritedLine(int input, int output, bool telnet) {
  HostLine opened;
  opened.rawMode = std::make_unique<RawModeGuard>(std::initializer_list<int>{input, output});
  opened.line = StreamOn(input, output, false, telnet);
  return opened;
}

// Waits for a connection begun without blocking; 0 or the error it ended with.
int FinishConnecting(int descriptor) {
  pollfd polled{descriptor, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&polled, 1, kConnectTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  int error = 0;
  socklen_t size = sizeof error;
  if (ready < 0 || getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

// A connection to HOST:PORT (HOST may be an IPv6 address in brackets), trying each
// address the name has.
HostLine ConnectedLine(std::string_view address, bool telnet) {
  std::string named = "tcp:" + std::string(address);
  size_t colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == address.size())
    return Failed(named + ": not HOST:PORT");
  std::string host(address.substr(0, colon));
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  std::string port(address.substr(colon + 1));
  addrinfo wanted{};
  wanted.ai_family = AF_UNSPEC;
  wanted.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int error = getaddrinfo(host.c_str(), port.c_str(), &wanted, &found); error != 0)
    return Failed(named + ": " + gai_strerror(error));
  int connected = -1;
  int error = 0;
  for (addrinfo* at = found; at != nullptr && connected < 0; at = at->ai_next) {
    int descriptor =
        socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
    if (descriptor < 0) {
      error = errno;
      continue;
    }
    error = connect(descriptor, at->ai_addr, at->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) error = FinishConnecting(descriptor);
    if (error == 0)
      connected = descriptor;
    else
      close(descriptor);
  }
  freeaddrinfo(found);
  if (connected < 0) return Failed(named + ": " + strerrordesc_np(error));
  HostLine opened;
  opened.line = StreamOn(connected, connected, true, telnet);
  return opened;
}

}  // namespace

RawModeGuard::RawModeGuard(std::initializer_list<int> descriptors) {
  for (int descriptor : descriptors) {
    termios settings{};
    if (tcgetattr(descriptor, &settings) != 0) continue;  // not a terminal
    saved_.emplace_back(descriptor, settings);
    MakeRaw(settings);
    tcsetattr(descriptor, TCSANOW, &settings);
  }
}

RawModeGuard::~RawModeGuard() {
  // In reverse: a terminal named twice gets its first, original settings last.
  for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved)
    tcsetattr(saved->first, TCSANOW, &saved->second);
}

bool ReachesStdio(int descriptor) {
  std::optional<Endpoint> endpoint = EndpointOf(descriptor);
  return endpoint && ReachesAny(*endpoint, {STDIN_FILENO, STDOUT_FILENO});
}

HostLine OpenInheritedLine(int descriptor, bool telnet) {
  std::string name = "descriptor " + std::to_string(descriptor);
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return Failed(SystemError(name));
  if (!S_ISSOCK(status.st_mode) && !S_ISFIFO(status.st_mode) && !isatty(descriptor))
    return Failed(name + ": not a socket, pipe or terminal");
  return InheritedLine(descriptor, descriptor, telnet);
}

HostLine OpenHostLine(const std::string& setting) {
  std::optional<std::string_view> afterTelnet = After(setting, "telnet:");
  bool telnet = afterTelnet.has_value();
  std::string_view line = afterTelnet.value_or(setting);
  if (EqualsIgnoringCase(line, "stdio")) {
    if (!IsOpen(STDIN_FILENO) || !IsOpen(STDOUT_FILENO))
      return Failed("stdio: standard input or output is closed");
    return InheritedLine(STDIN_FILENO, STDOUT_FILENO, telnet);
  }
  if (std::optional<int> descriptor = InheritedDescriptor(line))
    return OpenInheritedLine(*descriptor, telnet);
  if (std::optional<std::string_view> address = After(line, "tcp:"))
    return ConnectedLine(*address, telnet);
  if (telnet) return Failed(setting + ": telnet needs stdio, fd:N or tcp:HOST:PORT");
  std::unique_ptr<TtyLine> device = TtyLine::Open(setting);
  if (device == nullptr) return Failed(SystemError(setting));
  HostLine opened;
  opened.line = std::move(device);
  return opened;
}

bool SettingReachesStdio(const std::string& setting) {
  std::string_view line = After(setting, "telnet:").value_or(setting);
  if (EqualsIgnoringCase(line, "stdio")) return true;
  if (std::optional<int> descriptor = InheritedDescriptor(line)) return ReachesStdio(*descriptor);
  if (After(line, "tcp:")) return false;
  return PathReaches(setting, {STDIN_FILENO, STDOUT_FILENO});
}

bool SettingReaches(const std::string& setting, int descriptor) {
  std::optional<Endpoint> endpoint = EndpointOf(descriptor);
  if (!endpoint) return false;
  std::string_view line = After(setting, "telnet:").value_or(setting);
  if (EqualsIgnoringCase(line, "stdio"))
    return ReachesAny(*endpoint, {STDIN_FILENO, STDOUT_FILENO});
  if (std::optional<int> inherited = InheritedDescriptor(line))
    return ReachesAny(*endpoint, {*inherited});
  if (After(line, "tcp:")) return false;  // a connection of its own
  return PathReaches(setting, {descriptor});
}

bool LineSettingUnderstood(const std::string& setting) {
  std::optional<std::string_view> afterTelnet = After(setting, "telnet:");
  std::string_view line = afterTelnet.value_or(setting);
  if (EqualsIgnoringCase(line, "stdio")) return true;
  if (After(line, "fd:")) return InheritedDescriptor(line).value_or(-1) >= 0;
  if (std::optional<std::string_view> address = After(line, "tcp:")) {
    size_t colon = address->rfind(':');
    return colon != std::string_view::npos && colon != 0 && colon + 1 != address->size();
  }
  return !afterTelnet && line.starts_with('/');
}

std::string LineSettingUnfit(const std::string& setting) {
  std::string_view line = After(setting, "telnet:").value_or(setting);
  if (std::optional<int> descriptor = InheritedDescriptor(line)) {
    if (!IsOpen(*descriptor)) return SystemError("descriptor " + std::to_string(*descriptor));
  } else if (line.starts_with('/') && access(std::string(line).c_str(), R_OK | W_OK) != 0) {
    return SystemError(std::string(line));
  }
  return {};
}

}  // namespace host
