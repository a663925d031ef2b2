/*
 * Joins the date, time and name, unchanged and uncut, with the fixed phrases into one heading
 * line.
 */
#include "wall/entry_stamp.h"

#include "door/texts/texts.h"

namespace wall {

std::string EntryStamp(std::string_view date, std::string_view time, std::string_view name) {
  std::string stamp(texts::kStampAt);
  stamp += date;
  stamp += ' ';
  stamp += time;
  stamp += texts::kStampSaid;
  stamp += name;
  stamp += texts::kStampSays;
  return stamp;
}

}  // namespace wall
