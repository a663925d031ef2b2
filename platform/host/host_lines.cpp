#include "platform/host/host_lines.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <optional>

#include "platform/host/stream_line.h"
#include "platform/host/tty_line.h"

namespace host {

namespace {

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

// A device path, seen without opening it: a terminal by its device number, anything else
// by its file. /dev/tty is the controlling terminal: any terminal may be it.
bool PathReaches(const std::string& path, int descriptor) {
  struct stat status {};
  std::optional<Endpoint> endpoint = EndpointOf(descriptor);
  if (!endpoint || stat(path.c_str(), &status) != 0) return false;
  if (S_ISCHR(status.st_mode) && status.st_rdev == makedev(5, 0)) return isatty(descriptor);
  if (S_ISCHR(status.st_mode) && endpoint == Endpoint{status.st_rdev, 0}) return true;
  return endpoint == Endpoint{status.st_dev, status.st_ino};
}

bool ReachesStdio(int descriptor) {
  std::optional<Endpoint> endpoint = EndpointOf(descriptor);
  if (!endpoint) return false;
  return endpoint == EndpointOf(STDIN_FILENO) || endpoint == EndpointOf(STDOUT_FILENO);
}

// "fd:N" with N a decimal number; nothing for any other text.
std::optional<int> InheritedDescriptor(const std::string& setting) {
  constexpr std::string_view kPrefix = "fd:";
  if (setting.size() <= kPrefix.size() ||
      strncasecmp(setting.c_str(), kPrefix.data(), kPrefix.size()) != 0)
    return std::nullopt;
  int descriptor = -1;
  const char* end = setting.data() + setting.size();
  auto [stop, error] = std::from_chars(setting.data() + kPrefix.size(), end, descriptor);
  if (error != std::errc() || stop != end) return std::nullopt;
  return descriptor;
}

bool IsOpen(int descriptor) {
  return fcntl(descriptor, F_GETFD) >= 0;
}

HostLine InheritedLine(int input, int output) {
  HostLine opened;
  if (!IsOpen(input) || !IsOpen(output)) return opened;
  opened.rawMode = std::make_unique<RawModeGuard>(std::initializer_list<int>{input, output});
  opened.line = std::make_unique<StreamLine>(input, output, false);
  opened.onStdio = ReachesStdio(input) || ReachesStdio(output);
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

bool SettingReaches(const std::string& setting, int descriptor) {
  std::optional<Endpoint> endpoint = EndpointOf(descriptor);
  if (!endpoint) return false;
  if (strcasecmp(setting.c_str(), "stdio") == 0)
    return endpoint == EndpointOf(STDIN_FILENO) || endpoint == EndpointOf(STDOUT_FILENO);
  if (std::optional<int> inherited = InheritedDescriptor(setting))
    return endpoint == EndpointOf(*inherited);
  return PathReaches(setting, descriptor);
}

HostLine OpenHostLine(const std::string& setting) {
  if (strcasecmp(setting.c_str(), "stdio") == 0) return InheritedLine(STDIN_FILENO, STDOUT_FILENO);
  if (std::optional<int> descriptor = InheritedDescriptor(setting))
    return InheritedLine(*descriptor, *descriptor);
  HostLine opened;
  std::unique_ptr<TtyLine> device = TtyLine::Open(setting);
  if (device == nullptr) return opened;
  opened.onStdio = ReachesStdio(device->outputDescriptor());
  opened.line = std::move(device);
  return opened;
}

}  // namespace host
