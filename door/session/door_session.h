// The one record of session state per program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace door {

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
};

struct DoorSession {
  uint8_t bbsType = kLocal;
  std::string userFirstName, userLastName;  // upper case, at most 30 bytes each
  uint16_t securityLevel = 0;
  int16_t minutesAllowed = 0;
  uint8_t comPort = 0;  // 1-based; 0 = none
  uint32_t baudRate = 0;
  uint32_t lockedBaud = 0;  // 0 = use baudRate
  uint8_t nodeNumber = 1;
  bool localOnly = true;
  uint8_t graphicsLevel = 3;  // 1 plain, 2 ANSI mono, 3 ANSI colour, 4 COLOR1, 5 RIP
  bool colour1Flag = false;
  bool ansiCapable = true;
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
  uint8_t ripForced = 0;
  bool useFossil = false, extendedFossil = false, useDigi = false;
  std::array<uint16_t, 4> portBase{0x3F8, 0x2F8, 0x3E8, 0x2E8};
  std::array<uint8_t, 4> portIrq{4, 3, 4, 3};
  uint16_t savedTextMode = 3;
  uint8_t screenRows = 25;

  // Colour cache: what the caller's terminal is believed to show.
  uint8_t currentFore = 7, currentBack = 0;
  uint8_t defaultFore = 7, defaultBack = 0;
  uint16_t localFore = 7, localBack = 0;  // last colours asked of the local console

  bool localAnsiOn = false;
  bool lastKeyRemote = false;
  std::string stackedInput;
  uint32_t waitCounter = 0;

  int16_t timeAdjust = 0;
  uint16_t startHour = 0, startMinute = 0, startSecond = 0;
  uint16_t lastShownSeconds = 999;
  bool statusDirty = true, countdownOn = true, helpShown = false, inChat = false;
  uint16_t emoticonColumn = 0, emoticonRow = 0;  // pinbodx: where the next emoticon goes
  bool portOpen = false;
  uint8_t multitasker = 0;
};

}  // namespace door
