// The sysop's function keys F1-F10 on the local keyboard.
#pragma once

#include <cstdint>

namespace door {

struct Door;

// `key` holds the scan code on entry and what is left for the program on return
// (0: the wait goes on). `number` is 1-10 for F1-F10.
void HandleSysopKey(Door& door, uint8_t& key, int number);

}  // namespace door
