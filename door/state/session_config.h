// What the control file, the start switches and the drop file configure: the node, the
// caller, the port and how the session looks, one record for each source.
#pragma once

#include <cstdint>
#include <string>

#include "door/state/port_table.h"

namespace door {

struct PortBackEnd;
extern const PortBackEnd kUartPort;

// Drop-file formats and log-ons, selected by BBSTYPE or the start switches.
enum BbsType : uint8_t {
  kMaintenanceLogon = 0,
  kLocal = 1,
  kQuick = 3,
  kPcb12 = 4,
  kWwiv = 5,
  kPcb15 = 6,
  kRbbs = 7,
  kPhoenix = 8,
  kDorinfo1 = 9,
  kPcb14 = 10,
  kDoorSys = 11,
  kSpitfire = 12,
  kTwoAm = 13,
  kTriBbs = 14,
  kDoor32 = 15,
};

// What the caller's terminal is taken to understand. A drop file may give a level past
// these (a DORINFO count one higher, say): it is kept as a number and means no RIP.
enum GraphicsLevel : uint8_t {
  kPlainGraphics = 1,
  kAnsiMonoGraphics = 2,
  kAnsiColourGraphics = 3,
  kColour1Graphics = 4,
  kRipGraphics = 5,
};

// /R asks for RIP graphics on a local session.
enum class RipRequest : uint8_t { None = 0, Forced = 4 };

// What the sysop's control file sets, with the switches /B and /C that the file's COMPORT
// and LOCKBAUD lines override; each read of the control file starts from these defaults.
// A drop file may still give the port, the locked rate and the names.
struct ControlSettings {
  BbsType bbsType = kLocal;
  std::string bbsName = "The Quillmere BBS";
  std::string sysopFirstName = "ORVAN";
  std::string sysopLastName = "TELMIK";
  std::string pauseCode = "@PAUSE@";
  uint16_t maxTime = 999;
  uint8_t comPort = 0;      // 1-based; 0 = none
  uint32_t lockedBaud = 0;  // 0 = use the caller's baudRate
  bool localColour = true;
  bool colour1Flag = false;
  uint8_t statusFore = 7, statusBack = 1;
  bool statusLineOn = true;
  // The port back-end the control file chose (a row of kPortBackEnds).
  const PortBackEnd* portBackEnd = &kUartPort;
  bool extendedFossil = false;  // XFOSSIL: the FOSSIL kept as the BBS left it
};

// What only the start switches set; they too start from these defaults at each read of
// the control file. A drop file or the local log-on may give the node.
struct StartSwitches {
  uint8_t nodeNumber = 1;
  std::string dropPath;  // ends in a backslash when set
  RipRequest ripRequest = RipRequest::None;
  bool localScreenOff = false;
  bool networkIdle = false;
};

// Who the caller is and how connected, as the drop file or a log-on says.
struct CallerDetails {
  std::string userFirstName, userLastName;  // upper case, at most 30 bytes each
  uint16_t securityLevel = 0;
  int16_t minutesAllowed = 0;
  uint32_t baudRate = 0;
  bool localOnly = true;
  // A telnet socket the BBS passed on for the caller, by its descriptor; -1: none (the
  // caller's port is then its line as the settings name it).
  int callerSocket = -1;
  GraphicsLevel graphicsLevel = kAnsiColourGraphics;
};

struct SessionConfig {
  ControlSettings control;
  StartSwitches switches;
  CallerDetails caller;
  // Where COM1-COM4 are: the driver's table, as the control file and a drop file change it.
  PortTable ports;
};

}  // namespace door
