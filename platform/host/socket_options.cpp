#include "platform/host/socket_options.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace host {

namespace {

struct OptionField {
  int level;
  int name;
  int TcpOptions::*field;
};

constexpr OptionField kFields[] = {
    {IPPROTO_TCP, TCP_NODELAY, &TcpOptions::noDelay},
    {SOL_SOCKET, SO_KEEPALIVE, &TcpOptions::keepAlive},
    {IPPROTO_TCP, TCP_KEEPIDLE, &TcpOptions::keepIdleSeconds},
    {IPPROTO_TCP, TCP_KEEPINTVL, &TcpOptions::keepIntervalSeconds},
    {IPPROTO_TCP, TCP_KEEPCNT, &TcpOptions::keepCount},
    {IPPROTO_TCP, TCP_USER_TIMEOUT, &TcpOptions::userTimeoutMs},
};

int IntOption(int descriptor, int level, int name) {
  int value = -1;
  socklen_t size = sizeof value;
  return getsockopt(descriptor, level, name, &value, &size) == 0 ? value : -1;
}

bool IsSocket(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

std::optional<TcpOptions> ReadTcpOptions(int descriptor) {
  if (!IsSocket(descriptor)) return std::nullopt;
  int domain = IntOption(descriptor, SOL_SOCKET, SO_DOMAIN);
  if ((domain != AF_INET && domain != AF_INET6) ||
      IntOption(descriptor, SOL_SOCKET, SO_TYPE) != SOCK_STREAM)
    return std::nullopt;
  TcpOptions options{};
  for (const OptionField& option : kFields)
    options.*option.field = IntOption(descriptor, option.level, option.name);
  return options;
}

void WriteTcpOptions(int descriptor, const TcpOptions& options) {
  for (const OptionField& option : kFields)
    setsockopt(descriptor, option.level, option.name, &(options.*option.field), sizeof(int));
}

}  // namespace host
