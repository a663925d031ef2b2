/*
 * Joins text and newline in one buffer, so a single call carries both; only EINTR repeats it.
 */
#include "platform/host/line_write.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace host {

void WriteLine(int descriptor, std::string_view line) {
  std::string text = std::string(line) + "\n";
  while (write(descriptor, text.data(), text.size()) < 0 && errno == EINTR) {
  }
}

}  // namespace host
