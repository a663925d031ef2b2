// The drop-file formats, one row each, and their parsers: from the file's lines, or its
// record, to the fields of the configuration it fills. The dispatch (drop_files.h) reads a
// row to find, announce and read the file; the control file reads the rows' words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "door/config/drop_file_fields.h"
#include "door/state/session_config.h"

namespace door {

void ParseChainTxt(const DropFileLines& lines, SessionConfig& config);  // WWIV
void ParseDoorSys(const DropFileLines& lines, SessionConfig& config);
void ParseDorinfo(const DropFileLines& lines, SessionConfig& config);     // QUICK, RBBS, DORINFO1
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

// A text format's parser, given the lines the row reads.
using LinesParser = void (*)(const DropFileLines& lines, SessionConfig& config);
// A record format's parser, given the row's bytes.
using RecordParser = void (*)(std::string_view record, SessionConfig& config);
// A text format whose lines can stop the session, as ParseDoor32Sys.
using CheckedLinesParser = std::string (*)(const DropFileLines& lines, SessionConfig& config,
                                           bool sysopAtKeyboard);

struct DropFileFormat {
  BbsType type;
  std::string_view word;  // its BBSTYPE value in the control file, upper case
  // "{node}" in the name and the failure stands for the node (NodeCharacter).
  std::string_view fileName;
  int size;                  // the lines read, or the record's bytes
  std::string_view notice;   // shown on the local screen before the file is opened; "": none
  std::string_view failure;  // shown when the file cannot be opened
  std::variant<LinesParser, RecordParser, CheckedLinesParser> parse;
};

// Every type that reads a file; the log-ons (LOCAL, the maintenance log-on) read none.
inline constexpr DropFileFormat kDropFileFormats[] = {
    {kQuick, "QUICK", "DORINFO{node}.DEF", 12, "", "Can't open DORINFO{node}.DEF", ParseDorinfo},
    {kDorinfo1, "DORINFO1", "DORINFO1.DEF", 12, "", "Can't open DORINFO1.DEF", ParseDorinfo},
    {kRbbs, "RBBS", "DORINFO{node}.DEF", 12, "", "Can't open DORINFO{node}.DEF", ParseDorinfo},
    {kPcb12, "PCB12", "PCBOARD.SYS", 128, "", "Can't read system file PCBOARD.SYS", ParsePcboard12},
    {kPcb14, "PCB14", "PCBoard.Sys", 128, "", "... Unable to open pcboard.sys file...",
     ParsePcboardSys},
    {kPcb15, "PCB15", "PCBoard.Sys", 128, "", "... Unable to open pcboard.sys file...",
     ParsePcboardSys},
    {kWwiv, "WWIV", "chain.txt", 23, "Opening file \"Chain.txt\"", "Error in opening \"Chain.txt\"",
     ParseChainTxt},
    {kPhoenix, "PHOENIX", "info.bbs", 9, "Opening file \"info.bbs\"",
     "Error in opening \"info.bbs\"", ParseInfoBbs},
    {kDoorSys, "DOORSYS", "DOOR.SYS", 20, "Opening \"DOOR.SYS\".", "Cannot load DOOR.SYS",
     ParseDoorSys},
    {kSpitfire, "SPITFIRE", "SFDOORS.DAT", 11, "Opening \"SFDOORS.DAT\".",
     "Cannot load SFDOORS.DAT", ParseSfdoorsDat},
    {kTwoAm, "2AM", "JUMPER.DAT", 17, "Opening JUMPER.DAT", "Cannot open JUMPER.DAT",
     ParseJumperDat},
    {kTriBbs, "TRIBBS", "TRIBBS.SYS", 14, "Opening TRIBBS.SYS", "Cannot open TRIBBS.SYS",
     ParseTribbsSys},
    {kDoor32, "DOOR32", "DOOR32.SYS", 11, "Opening \"DOOR32.SYS\".", "Cannot load DOOR32.SYS",
     ParseDoor32Sys},
};

// The row of a type; nullptr for the log-ons and unknown types.
const DropFileFormat* FormatOfType(BbsType type);
// The row of an upper-case BBSTYPE word; nullptr when no format has it.
const DropFileFormat* FormatOfWord(std::string_view word);

// `text` with "{node}" replaced by the node's part of a file name.
std::string ForNode(std::string_view text, uint8_t node);

}  // namespace door
