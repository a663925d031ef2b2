// The sysop's function keys F1-F10, from the local keyboard only. pinbod and pinview use
// the standard table (chat, help window, time keys); pinbodx sends emoticons instead.
#pragma once

#include <cstdint>

namespace door {

struct Door;

// The scan codes of F1 and F10 on the local keyboard.
constexpr uint8_t kFirstFunctionKey = 59;
constexpr uint8_t kLastFunctionKey = 68;

// `key` holds the scan code on entry and what is left for the program on return:
// 0 (the wait goes on), or 3 after a chat in the standard table. `number` is 1-10.
void HandleSysopKey(Door& door, uint8_t& key, int number);
// F10's farewell to both sides, before the program ends.
void AnnounceSysopAbort(Door& door);

// Outside the key wait (a wait for the wall's lock, or for the caller's line to take
// output): the function keys at the head of the local keyboard's queue that need no
// key wait are performed, those that send to the caller only when `lineTakesOutput`;
// without it F10 says farewell on the local screen only. The first other key, and all
// behind it, stay queued for the next key wait.
void ServeSysopKeysInPassing(Door& door, bool lineTakesOutput);

}  // namespace door
