#include "platform/host/line_write.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace host {

int WriteLine(int descriptor, std::string_view line) {
  std::string text = std::string(line) + "\n";
  ssize_t written;
  while ((written = write(descriptor, text.data(), text.size())) < 0 && errno == EINTR) {
  }
  if (written < 0) return errno;
  return static_cast<size_t>(written) == text.size() ? 0 : ENOSPC;
}

}  // namespace host
