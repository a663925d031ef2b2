// The wall as one HTML5 page for the board's web site: UTF-8, newest entry first, each
// with its name, date, time and five lines. Every text is shown as `pinwall list` shows
// it (a byte that is no character, and every control byte, as \xNN) and then escaped
// for HTML, so nothing stored can become markup; the page holds no script and asks for
// nothing from outside (its style is inline).
#pragma once

#include <string>
#include <vector>

#include "wall/wall_record.h"

namespace pinwall {

std::string WallToHtml(const std::vector<wall::WallEntry>& entries);

}  // namespace pinwall
