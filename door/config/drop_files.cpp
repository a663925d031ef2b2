#include "door/config/drop_files.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "door/config/drop_file_formats.h"
#include "door/config/maintenance_logon.h"
#include "door/state/door.h"
#include "door/state/fatal_start_error.h"
#include "door/text/control_glyphs.h"
#include "door/text/dos_error_text.h"
#include "door/text/dos_text_reader.h"
#include "door/text/text.h"
#include "platform/pc/machine.h"

namespace door {

namespace {

std::string DropFilePath(Door& door, std::string_view name) {
  return door.config.switches.dropPath + std::string(name);
}

// The sysop reads afterwards which file it was and what went wrong.
[[noreturn]] void FailOnDropFile(Door& door, StartFailure status, std::string_view message,
                                 std::string_view name, std::string_view why) {
  FatalStartError(door, status, message, DropFilePath(door, name) + ": " + std::string(why));
}

// The file is found as dropPath + name.
pc::DosFiles::Handle OpenDropFile(Door& door, std::string_view name, std::string_view failure) {
  pc::DosFiles::Handle handle = -1;
  if (int error = door.pc.files().OpenRead(DropFilePath(door, name), handle); error != 0)
    FailOnDropFile(door, kDropFileMissing, failure, name, DosErrorText(error));
  return handle;
}

// The first `lineCount` lines, each cut to 255 bytes. A file that ends before them was cut
// short (or is no such drop file): the door cannot tell the caller's name or time from
// lines that are not there, so the program ends naming the first line missing.
DropFileLines ReadLines(Door& door, std::string_view name, int lineCount,
                        std::string_view failure) {
  pc::DosFiles& files = door.pc.files();
  pc::DosFiles::Handle handle = OpenDropFile(door, name, failure);
  DosTextReader reader(files, handle);
  std::vector<std::string> lines;
  // A read error ends the lines like the end of the file: contents are never rejected.
  for (std::string line; static_cast<int>(lines.size()) < lineCount && reader.NextLine(line);)
    lines.push_back(line);
  files.Close(handle);
  if (static_cast<int>(lines.size()) < lineCount)
    FailOnDropFile(door, kDropFileUnusable, UpperCaseText(name) + " is too short", name,
                   "line " + std::to_string(lines.size() + 1) + " of the " +
                       std::to_string(lineCount) + " the door reads is missing");
  return DropFileLines(std::move(lines));
}

// The first `size` bytes; a shorter file ends the program with its upper-cased name and
// " is too short".
std::string ReadRecord(Door& door, std::string_view name, int size, std::string_view failure) {
  pc::DosFiles& files = door.pc.files();
  pc::DosFiles::Handle handle = OpenDropFile(door, name, failure);
  std::string record(static_cast<size_t>(size), '\0');
  int error = files.ReadExactly(handle, record.data(), record.size());
  files.Close(handle);
  if (error == pc::DosFiles::kReadPastEnd)
    FailOnDropFile(door, kDropFileUnusable, UpperCaseText(name) + " is too short", name,
                   DosErrorText(error));
  if (error != 0) FailOnDropFile(door, kDropFileMissing, failure, name, DosErrorText(error));
  return record;
}

// The line shown on the local screen before the file is opened.
void ShowOpeningNotice(Door& door, std::string_view notice) {
  door.pc.console().Write(notice);
  door.pc.console().NewLine();
}

// Reads the format's file and hands it to its parser; the parser's start-up error, empty
// when the session can go on.
std::string ParseFile(Door& door, const DropFileFormat& format, std::string_view name,
                      std::string_view failure) {
  SessionConfig& s = door.config;
  if (auto parse = std::get_if<LinesParser>(&format.parse)) {
    (*parse)(ReadLines(door, name, format.size, failure), s);
    return {};
  }
  if (auto parse = std::get_if<RecordParser>(&format.parse)) {
    (*parse)(ReadRecord(door, name, format.size, failure), s);
    return {};
  }
  return std::get<CheckedLinesParser>(format.parse)(ReadLines(door, name, format.size, failure), s,
                                                    !door.pc.NoSysopTerminal());
}

void ReadFormat(Door& door, const DropFileFormat& format) {
  if (!format.notice.empty()) ShowOpeningNotice(door, format.notice);
  std::string name = ForNode(format.fileName, door.config.switches.nodeNumber);
  std::string fault =
      ParseFile(door, format, name, ForNode(format.failure, door.config.switches.nodeNumber));
  if (!fault.empty()) FatalStartError(door, kDropFileUnusable, fault, DropFilePath(door, name));
}

void RunReader(Door& door) {
  SessionConfig& s = door.config;
  if (s.control.bbsType == kMaintenanceLogon) return MaintenanceLogon(s);
  // The local log-on (the session asks it before) and an unknown type read nothing: the
  // fields keep their values.
  if (const DropFileFormat* format = FormatOfType(s.control.bbsType)) ReadFormat(door, *format);
}

}  // namespace

void ReadDropFile(Door& door) {
  SessionConfig& s = door.config;
  s.caller.baudRate = 0;
  RunReader(door);
  bool fromDropFile = s.control.bbsType != kMaintenanceLogon && s.control.bbsType != kLocal;
  for (std::string* name : {&s.caller.userFirstName, &s.caller.userLastName}) {
    // In the wall's charset, whatever the BBS writes; other callers read it.
    if (fromDropFile) *name = door.pc.DropFileName(*name);
    *name = UpperCaseText(ControlsAsGlyphs(*name));
  }
  // Compared as numbers: a negative minutes value is below any maxTime.
  if (int32_t{s.caller.minutesAllowed} > int32_t{s.control.maxTime})
    s.caller.minutesAllowed = static_cast<int16_t>(s.control.maxTime);
}

}  // namespace door
