// The port front end: the serial operations the door layer uses, dispatched to the
// selected back-end (a resident FOSSIL or DigiBoard driver behind INT 14h, or the door's
// own UART driver).
#pragma once

#include <cstdint>
#include <string>

#include "door/comm/port_driver_state.h"
#include "door/comm/port_table.h"

namespace door {

struct Door;

// The back-end for the session; the FOSSIL and Digi ones return their identification.
std::string SelectFossilDriver(Door& door);
std::string SelectDigiDriver(Door& door);
void SelectInternalDriver(Door& door);
// The standard table, and the one the internal back-end is to use.
PortTable ReadPortTable(Door& door);
void WritePortTable(Door& door, const PortTable& table);

bool OpenPort(Door& door, uint8_t port);
void ClosePort(Door& door, uint8_t port);
void SetLineRate(Door& door, uint32_t rate);
void SendByte(Door& door, uint8_t c);
bool ByteAvailable(Door& door);
// A received byte without waiting; 0 when none.
uint8_t ReadByte(Door& door);
bool CarrierPresent(Door& door);
void DrainOutput(Door& door);
void PurgeOutput(Door& door);

}  // namespace door
