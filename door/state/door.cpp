#include "door/state/door.h"

#include "door/state/port_back_end_states.h"

namespace door {

Door::Door(pc::Machine& machine, Program program)
    : pc(machine), program(program), backEnds(std::make_unique<PortBackEndStates>()) {}

Door::~Door() = default;

}  // namespace door
