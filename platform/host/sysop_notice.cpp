/*
 * Chooses where a sysop line goes and writes it there. TellSysop sends the bytes unchanged, so
 * text for an ASCII terminal must pass through AsciiOnly first.
 */
#include "platform/host/sysop_notice.h"

#include <unistd.h>

#include <string>

#include "platform/host/line_write.h"

namespace host {

NoticeTarget ChooseNoticeTarget(bool viewWasOpen, bool standardErrorIsCallerLine) {
  if (viewWasOpen) return NoticeTarget::Terminal;
  return standardErrorIsCallerLine ? NoticeTarget::Nowhere : NoticeTarget::StandardError;
}

std::string AsciiOnly(std::string_view utf8) {
  std::string ascii;
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    // "é" is C3 A9: C3 gives one '?', while A9, between 0x80 and 0xBF, adds nothing.
    if (byte < 0x80)
      ascii += c;
    else if (byte >= 0xC0)  // the first byte of a character; the others are dropped
      ascii += '?';
  }
  return ascii;
}

void TellSysop(NoticeTarget target, std::string_view line) {
  if (target == NoticeTarget::Nowhere) return;
  int descriptor = target == NoticeTarget::Terminal ? STDOUT_FILENO : STDERR_FILENO;
  WriteLine(descriptor, line);
}

}  // namespace host
