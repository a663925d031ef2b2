#include "door/text/control_glyphs.h"

#include "charset/gbk.h"

namespace door {

size_t FindControlByte(std::string_view text, size_t from) {
  for (size_t at = from; at < text.size(); at += gbk::CharacterSizeAt(text, at))
    if (gbk::CharacterSizeAt(text, at) == 1 && IsControlByte(static_cast<uint8_t>(text[at])))
      return at;
  return std::string_view::npos;
}

std::string ControlsAsGlyphs(std::string_view text) {
  std::string shown(text);
  for (size_t at = FindControlByte(text); at != std::string_view::npos;
       at = FindControlByte(text, at + 1))
    shown[at] = kControlGlyph;
  return shown;
}

}  // namespace door
