// The one-line heading of an entry, shared by the wall door and the viewer.
#pragma once

#include <string>
#include <string_view>

namespace wall {

// "在 <date> <time> 的时候, <name> 说 ": at <date> <time>, <name> said.
std::string EntryStamp(std::string_view date, std::string_view time, std::string_view name);

}  // namespace wall
