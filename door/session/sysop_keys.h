// The sysop's function keys F1-F10, from the local keyboard only. pinbod and pinview use
// the standard table (chat, help window, time keys); pinbodx sends emoticons instead.
#pragma once

#include <cstdint>

namespace door {

struct Door;

// `key` holds the scan code on entry and what is left for the program on return:
// 0 (the wait goes on), or 3 after a chat in the standard table. `number` is 1-10.
void HandleSysopKey(Door& door, uint8_t& key, int number);
// F10's farewell to both sides, before the program ends.
void AnnounceSysopAbort(Door& door);

}  // namespace door
