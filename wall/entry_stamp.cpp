#include "wall/entry_stamp.h"

#include "door/fixed_texts/texts.h"
#include "door/text/control_glyphs.h"
#include "door/text/text.h"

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

ShownEntry ShownForReaders(const WallEntry& entry) {
  ShownEntry shown;
  shown.stamp = EntryStamp(door::ControlsAsGlyphs(entry.date), door::ControlsAsGlyphs(entry.time),
                           door::ControlsAsGlyphs(door::NameCase(entry.name)));
  for (int n = 0; n < kLineCount; ++n) shown.lines[n] = door::ControlsAsGlyphs(entry.lines[n]);
  return shown;
}

}  // namespace wall
