// What the FOSSIL back-end keeps while the port is in use.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/record_types.h"

namespace door {

struct FossilPortState {
  uint16_t port = 0;  // the driver's port number: the COM port less one, from open on
  bool bnu = false;   // the identification holds "BNU": its rate table
  // The 19-byte answer of FOSSIL function 1Bh, in PC memory once the FOSSIL was asked.
  std::optional<pc::FarPointer> info;
};

}  // namespace door
