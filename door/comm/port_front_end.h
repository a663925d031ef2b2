// The port front end: the serial operations the door layer uses, each called through
// the table of the chosen back-end (a resident FOSSIL or DigiBoard driver behind INT
// 14h, or the door's own UART driver).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/state/port_front_end_state.h"
#include "door/state/port_table.h"

namespace door {

struct Door;

// Makes `backEnd` (kFossilPort, kDigiPort or kUartPort) the one for the session; the
// identification of its driver, empty for the door's own UART driver.
std::string SelectBackEnd(Door& door, const PortBackEnd& backEnd);
// The standard table, and the one the UART back-end is to use.
PortTable ReadPortTable(Door& door);
void WritePortTable(Door& door, const PortTable& table);

bool OpenPort(Door& door, uint8_t port);
void ClosePort(Door& door, uint8_t port);
void SetLineRate(Door& door, uint32_t rate);
void SendByte(Door& door, uint8_t c);
// The bytes as SendByte would send them one by one.
void SendBlock(Door& door, std::string_view bytes);
bool ByteAvailable(Door& door);
// A received byte without waiting; 0 when none.
uint8_t ReadByte(Door& door);
bool CarrierPresent(Door& door);
void DrainOutput(Door& door);
void PurgeOutput(Door& door);

}  // namespace door
