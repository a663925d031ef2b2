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

// What the sysop's terminal shows: UTF-8; the wall's own GBK (a GBK or GB18030 locale:
// GB18030 holds GBK's pairs as they are); or GB2312's pairs only.
enum class TerminalCharset { Utf8, Gbk, Gb2312 };
// As the sysop's locale says: UTF-8 unless it is of the GB family.
TerminalCharset SysopTerminalCharset();

// For a terminal: characters in `charset` (one it lacks as ?), every other byte (control
// bytes included, so no stored text can steer the terminal) as \xNN, and a backslash as
// \\.
std::string DisplayText(std::string_view bytes, TerminalCharset charset = TerminalCharset::Utf8);

}  // namespace pinwall
