// The wall's texts (GBK and ASCII bytes; GB2312 is part of GBK) as UTF-8, for the sysop's
// tool. A1A4 and A1AA are · and —, as input methods type them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pinwall {

// The UTF-8 form of `bytes` when it turns back into exactly the same bytes; nothing when
// some byte is no part of an ASCII or GBK character.
std::optional<std::string> ExactUtf8(std::string_view bytes);

// The GBK bytes of UTF-8 text when it turns back into exactly the same text; nothing
// when some character has no GBK form.
std::optional<std::string> ExactGb2312(std::string_view utf8);

// For a terminal: characters as UTF-8, every other byte (control bytes included, so no
// stored text can steer the terminal) as \xNN, and a backslash as \\.
std::string DisplayText(std::string_view bytes);

}  // namespace pinwall
