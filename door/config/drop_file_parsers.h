// One parser per drop-file format: from the file's lines, or its record, to the fields
// of the configuration it fills. Reading the file is the dispatch's job (drop_files.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "door/config/drop_file_fields.h"
#include "door/state/session_config.h"

namespace door {

// The lines of each text format that are read.
constexpr int kChainTxtLines = 23;
constexpr int kDoorSysLines = 20;
constexpr int kDorinfoLines = 12;
constexpr int kInfoBbsLines = 9;
constexpr int kJumperDatLines = 17;
constexpr int kSfdoorsDatLines = 11;
constexpr int kTribbsSysLines = 14;
constexpr int kDoor32SysLines = 11;
// The bytes of both PCBOARD.SYS records.
constexpr size_t kPcboardRecordSize = 128;

void ParseChainTxt(const DropFileLines& lines, SessionConfig& config);  // WWIV
void ParseDoorSys(const DropFileLines& lines, SessionConfig& config);
// QUICK, RBBS and DORINFO1; the file's name follows the type and the node.
std::string DorinfoFileName(const SessionConfig& config);
void ParseDorinfo(const DropFileLines& lines, SessionConfig& config);
void ParseInfoBbs(const DropFileLines& lines, SessionConfig& config);     // Phoenix
void ParseJumperDat(const DropFileLines& lines, SessionConfig& config);   // 2AM
void ParseSfdoorsDat(const DropFileLines& lines, SessionConfig& config);  // Spitfire
void ParseTribbsSys(const DropFileLines& lines, SessionConfig& config);
// `sysopAtKeyboard`: the program has the sysop's terminal, where a local session runs.
// The start-up error for a file the door cannot go on with; empty when it can.
[[nodiscard]] std::string ParseDoor32Sys(const DropFileLines& lines, SessionConfig& config,
                                         bool sysopAtKeyboard);
void ParsePcboardSys(std::string_view record, SessionConfig& config);  // PCBoard 14.x, 15.x
void ParsePcboard12(std::string_view record, SessionConfig& config);

}  // namespace door
