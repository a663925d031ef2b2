#include <algorithm>
#include <array>
#include <string_view>

#include "door/comm/digi_port.h"
#include "door/comm/fossil_port.h"
#include "door/comm/port_back_end.h"
#include "door/comm/uart_port.h"

namespace door {

const std::array<const PortBackEnd*, 3> kPortBackEnds = {&kFossilPort, &kDigiPort, &kUartPort};

const PortBackEnd* BackEndNamed(std::string_view word) {
  for (const PortBackEnd* backEnd : kPortBackEnds)
    if (!backEnd->controlWord.empty() && backEnd->controlWord == word) return backEnd;
  return nullptr;
}

const PortBackEnd& PreferredBackEnd(const PortBackEnd& chosen, const PortBackEnd& named) {
  auto rank = [](const PortBackEnd& backEnd) {
    return std::find(kPortBackEnds.begin(), kPortBackEnds.end(), &backEnd) - kPortBackEnds.begin();
  };
  return rank(named) < rank(chosen) ? named : chosen;
}

}  // namespace door
