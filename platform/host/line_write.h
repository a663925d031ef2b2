// One line of text written to a descriptor that others may write to as well (a log, the
// sysop's terminal).
#pragma once

#include <string_view>

namespace host {

// `line` and a line end in one write. It is tried again only when a signal came before
// anything was written: a second write for the rest could come after another program's
// line. 0 when it was written whole, else the error (ENOSPC for a part).
int WriteLine(int descriptor, std::string_view line);

}  // namespace host
