#include <algorithm>
#include <iterator>
#include <string_view>

#include "door/comm/digi_port.h"
#include "door/comm/fossil_port.h"
#include "door/comm/port_back_end.h"
#include "door/comm/uart_port.h"

namespace door {

namespace {

// Every back-end; when the control file names more than one, the earlier row wins.
const PortBackEnd* const kPortBackEnds[] = {&kFossilPort, &kDigiPort, &kUartPort};

}  // namespace

const PortBackEnd* BackEndNamed(std::string_view word) {
  for (const PortBackEnd* backEnd : kPortBackEnds)
    if (!backEnd->controlWord.empty() && backEnd->controlWord == word) return backEnd;
  return nullptr;
}

const PortBackEnd& PreferredBackEnd(const PortBackEnd& chosen, const PortBackEnd& named) {
  auto rank = [](const PortBackEnd& backEnd) {
    return std::find(std::begin(kPortBackEnds), std::end(kPortBackEnds), &backEnd) -
           std::begin(kPortBackEnds);
  };
  return rank(named) < rank(chosen) ? named : chosen;
}

}  // namespace door
