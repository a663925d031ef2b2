// Lines for the sysop outside the view: the program's last word once its screen is gone,
// and the warnings and errors from before it is there.
#pragma once

#include <string>
#include <string_view>

namespace host {

enum class NoticeTarget {
  Terminal,       // the terminal the view was drawn on, back on its normal screen
  StandardError,  // no view: standard error
  Nowhere,        // standard error is the caller's own line, which the sysop's lines never reach
};

// Where a line goes: to the view's terminal once the view is closed; with no view to
// standard error, unless that is the caller's line.
NoticeTarget ChooseNoticeTarget(bool viewWasOpen, bool standardErrorIsCallerLine);

// UTF-8 text for a terminal that shows plain ASCII: every other character becomes '?'.
std::string AsciiOnly(std::string_view utf8);

// `line` (UTF-8) and a line end in one write; nothing when the target is Nowhere.
void TellSysop(NoticeTarget target, std::string_view line);

}  // namespace host
