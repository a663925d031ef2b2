#include "platform/host/session_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/line_write.h"

namespace host {

namespace {

std::string Stamp(const DateTime& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  return text;
}

// A text between double quotes: its own quotes become single ones, control characters
// spaces.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // The unsigned byte matters: as a signed char, UTF-8 bytes from 0x80 up would be negative,
    // compare below 0x20 and turn into spaces.
    quoted += c == '"' ? '\'' : byte < 0x20 || byte == 0x7F ? ' ' : c;
  }
  return quoted + "\"";
}

std::string Fields(const DateTime& now, const SessionLogEntry& entry, std::string_view event) {
  return Stamp(now) + " " + entry.program + " " + std::string(event) + " node=" + entry.node +
         " caller=" + Quoted(entry.caller) + " line=" + Quoted(entry.connection);
}

}  // namespace

SessionLog::~SessionLog() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool SessionLog::Open(const std::string& path, std::string& error) {
  // Never waited on: a FIFO nobody reads fails at once (ENXIO) instead of holding the door
  // before its caller; once open, lines are written as to any file.
  descriptor_ =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (descriptor_ >= 0) {
    fcntl(descriptor_, F_SETFL, fcntl(descriptor_, F_GETFL) & ~O_NONBLOCK);
    return true;
  }
  error = std::strerror(errno);
  return false;
}

std::string SessionLogUnfit(const std::string& path) {
  int descriptor = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor >= 0) {
    close(descriptor);
    return {};
  }
  if (errno != ENOENT) return std::strerror(errno);
  std::string::size_type slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  return access(directory.c_str(), W_OK | X_OK) == 0 ? std::string() : std::strerror(errno);
}

std::string SessionLog::Write(std::string_view line) {
  if (descriptor_ < 0 || failed_) return {};
  int error = WriteLine(descriptor_, line);
  failed_ = error != 0;
  return failed_ ? std::strerror(error) : std::string();
}

std::string SessionStartLine(const DateTime& now, const SessionLogEntry& entry) {
  return Fields(now, entry, "start");
}

std::string SessionEndLine(const DateTime& now, const SessionLogEntry& entry, std::string_view how,
                           int status, std::string_view why) {
  return Fields(now, entry, "end") + " how=" + Quoted(how) + " status=" + std::to_string(status) +
         (why.empty() ? "" : " why=" + Quoted(why));
}

std::string SessionNoticeLine(const DateTime& now, const SessionLogEntry& entry,
                              std::string_view what) {
  return Fields(now, entry, "notice") + " what=" + Quoted(what);
}

}  // namespace host
