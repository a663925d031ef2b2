#include "door/config/drop_file_formats.h"

namespace door {

namespace {

constexpr std::string_view kNodeMark = "{node}";

}  // namespace

const DropFileFormat* FormatOfType(BbsType type) {
  for (const DropFileFormat& format : kDropFileFormats)
    if (format.type == type) return &format;
  return nullptr;
}

const DropFileFormat* FormatOfWord(std::string_view word) {
  for (const DropFileFormat& format : kDropFileFormats)
    if (format.word == word) return &format;
  return nullptr;
}

std::string ForNode(std::string_view text, uint8_t node) {
  std::string result(text);
  if (size_t at = result.find(kNodeMark); at != std::string::npos)
    result.replace(at, kNodeMark.size(), NodeCharacter(node));
  return result;
}

}  // namespace door
