// The size of the colour text screen the video BIOS keeps: 80 by 25 cells, each a
// character byte and an attribute byte.
#pragma once

namespace pc {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextScreenBytes = kTextColumns * kTextRows * 2;

}  // namespace pc
