// What is wrong with a wall file, for the sysop's tool: the faults a wall can have that
// the door never writes (a cut-off record, a length byte over its field's capacity,
// control bytes in a text, more than 20 entries, a caller twice). Bytes after a field's
// text carry no meaning and readers ignore them, so they are no fault.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pinwall {

// The offset of the first control byte of `text` (C0, DEL, or C1 outside a GB character)
// that the door never stores: all but a typed TAB. A reader's terminal would act on it.
// npos when there is none.
size_t FindStrayControlByte(std::string_view text);

// True when the door takes the two names for one caller (a-z and A-Z alike).
bool SameCaller(std::string_view name, std::string_view other);

// One line for each fault of the wall file's `bytes`, in file order; entries are
// numbered from 1, the newest.
std::vector<std::string> CheckWall(std::string_view bytes);

}  // namespace pinwall
