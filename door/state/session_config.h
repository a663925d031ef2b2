// What the control file, the start switches and the drop file configure: the node, the
// caller, the port and how the session looks.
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

struct SessionConfig {
  BbsType bbsType = kLocal;
  std::string userFirstName, userLastName;  // upper case, at most 30 bytes each
  uint16_t securityLevel = 0;
  int16_t minutesAllowed = 0;
  uint8_t comPort = 0;  // 1-based; 0 = none
  uint32_t baudRate = 0;
  uint32_t lockedBaud = 0;  // 0 = use baudRate
  uint8_t nodeNumber = 1;
  bool localOnly = true;
  // A telnet socket the BBS passed on for the caller, by its descriptor; -1: none (the
  // caller's port is then its line as the settings name it).
  int callerSocket = -1;
  GraphicsLevel graphicsLevel = kAnsiColourGraphics;
  bool colour1Flag = false;
  std::string bbsName = "The Quillmere BBS";
  std::string sysopFirstName = "ORVAN";
  std::string sysopLastName = "TELMIK";
  std::string pauseCode = "@PAUSE@";
  uint16_t maxTime = 999;
  std::string dropPath;  // ends in a backslash when set
  bool localColour = true;
  uint8_t statusFore = 7, statusBack = 1;
  bool statusLineOn = true;
  bool localScreenOff = false;
  bool networkIdle = false;
  RipRequest ripRequest = RipRequest::None;
  // The port back-end the control file chose (a row of kPortBackEnds).
  const PortBackEnd* portBackEnd = &kUartPort;
  bool extendedFossil = false;  // XFOSSIL: the FOSSIL kept as the BBS left it
  PortTable ports;
};

}  // namespace door
