// What of the virtual PC a program's records hold, without the machine's whole tree: far
// pointers, what a vector holds, the COM ports' defaults, the text screen's size, and the
// machine by name only.
#pragma once

#include "platform/pc/far_pointer.h"
#include "platform/pc/interrupt_handler.h"
#include "platform/pc/io_map.h"
#include "platform/pc/text_screen.h"

namespace pc {

class Machine;

}  // namespace pc
