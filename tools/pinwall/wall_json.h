// The wall as JSON, for the sysop tool's export and import. The document:
//
//   {"version": 1, "entries": [ENTRY, ...]}         newest entry first, at most 20
//   ENTRY = {"name": TEXT, "date": TEXT, "time": TEXT, "place": TEXT,
//            "lines": [TEXT, TEXT, TEXT, TEXT, TEXT]}
//   TEXT  = "..."  the field's bytes as UTF-8, when they are ASCII and GB2312 characters
//                  that turn back into exactly the same bytes
//         | {"hex": "..."}  otherwise: the field's bytes, two hexadecimal digits each
//
// So a well-formed wall goes out and comes back byte for byte. Bytes after a field's
// text carry no meaning and are not kept: an imported wall has them all 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/pinwall/json_parser.h"
#include "wall/wall_record.h"

namespace pinwall {

std::string WallToJson(const std::vector<wall::WallEntry>& entries);

// The entries of a wall document. Throws JsonError, with the place of the fault, for
// malformed JSON, any member missing, unknown or of the wrong kind, a text without a
// GB2312 form or longer than its field, more than 20 entries, or a caller twice.
std::vector<wall::WallEntry> WallFromJson(std::string_view document);

}  // namespace pinwall
