#include "tools/pinwall/commands.h"

#include <optional>

#include "platform/pc/dos_files.h"
#include "tools/pinwall/tool_failure.h"
#include "tools/pinwall/tool_files.h"
#include "tools/pinwall/tool_lock_wait.h"
#include "tools/pinwall/wall_check.h"
#include "tools/pinwall/wall_edit.h"
#include "tools/pinwall/wall_html.h"
#include "tools/pinwall/wall_json.h"
#include "tools/pinwall/wall_text.h"

namespace pinwall {

namespace {

// Names the first surplus argument: "export a b" with most = 1 complains about 'b'. The size check
// keeps arguments[most] in range.
void AtMost(const std::vector<std::string>& arguments, size_t most, std::string_view command) {
  if (arguments.size() > most)
    BadInput(std::string(command) + ": unexpected argument '" + arguments[most] + "'");
}

// No argument gives nullopt, which stands for the standard stream; an empty argument is still
// passed on as a name.
std::optional<std::string> OptionalFile(const std::vector<std::string>& arguments,
                                        std::string_view command) {
  AtMost(arguments, 1, command);
  if (arguments.empty()) return std::nullopt;
  return arguments[0];
}

std::vector<wall::WallEntry> Entries(const std::string& wallPath) {
  pc::DosFiles files;
  std::string bytes;
  CheckWallResult(ReadWallBytes(files, wallPath, bytes));
  std::vector<wall::EntryBytes> records;
  // SplitRecords gives only a status, so the path is paired with it here for the failure message.
  CheckWallResult({wallPath, SplitRecords(bytes, records)});
  std::vector<wall::WallEntry> entries;
  for (const wall::EntryBytes& record : records) entries.push_back(wall::DecodeEntry(record));
  return entries;
}

size_t EntryNumber(const std::string& text) {
  // Nine digits at most keep std::stoi in range: 999999999 fits a 32-bit int, while ten digits
  // could overflow and throw something other than Failure. The test must come before stoi, which
  // also throws on text without digits. Signs and "0" are refused; "007" gives 7.
  bool digits = !text.empty() && text.size() <= 9 &&
                text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(text) < 1)
    BadInput("delete: '" + text + "' is not an entry number (1 = newest)");
  return std::stoi(text);
}

std::string EntryCount(size_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

int List(const std::string& wallPath, const std::vector<std::string>& arguments) {
  AtMost(arguments, 1, "list");
  if (!arguments.empty() && arguments[0] != "--json")
    BadInput("list: unknown option '" + arguments[0] + "'");
  std::vector<wall::WallEntry> entries = Entries(wallPath);
  if (!arguments.empty()) {
    WriteStandardOutput(WallToJson(entries));
    return kDone;
  }
  // In the charset the sysop's terminal shows, as the locale says.
  TerminalCharset charset = SysopTerminalCharset();
  auto shown = [charset](const std::string& bytes) { return DisplayText(bytes, charset); };
  std::string text;
  for (size_t index = 0; index < entries.size(); ++index) {
    const wall::WallEntry& entry = entries[index];
    text += std::to_string(index + 1) + "  " + shown(entry.date) + " " + shown(entry.time) + "  " +
            shown(entry.name) + "\n";
    for (const std::string& line : entry.lines)
      text += line.empty() ? "\n" : "    " + shown(line) + "\n";
  }
  WriteStandardOutput(text);
  return kDone;
}

int Delete(const std::string& wallPath, const std::vector<std::string>& arguments) {
  if (arguments.empty()) BadInput("delete: which entry? (delete N, 1 = newest)");
  AtMost(arguments, 1, "delete");
  size_t number = EntryNumber(arguments[0]);
  size_t count = 0;
  pc::DosFiles files;
  CheckWallResult(DeleteEntry(files, wallPath, number, count, ToolLockWait(wallPath)));
  if (number > count)
    BadInput("delete: no entry " + arguments[0] + ": " + wallPath + " holds " + EntryCount(count));
  return kDone;
}

int Export(const std::string& wallPath, const std::vector<std::string>& arguments) {
  std::optional<std::string> out = OptionalFile(arguments, "export");
  // The wall is read and converted before WriteOutput starts, so a wall that cannot be read leaves
  // OUT untouched.
  WriteOutput(out, WallToJson(Entries(wallPath)));
  return kDone;
}

int Html(const std::string& wallPath, const std::vector<std::string>& arguments) {
  bool toFile = !arguments.empty() && arguments[0] == "-o";
  if (toFile && (arguments.size() < 2 || arguments[1].empty()))
    BadInput("html: -o needs a file name");
  AtMost(arguments, toFile ? 2 : 0, "html");
  std::string page = WallToHtml(Entries(wallPath));
  if (toFile)
    PublishFile(arguments[1], page);
  else
    WriteStandardOutput(page);
  return kDone;
}

int Import(const std::string& wallPath, const std::vector<std::string>& arguments) {
  std::optional<std::string> in = OptionalFile(arguments, "import");
  std::string document = ReadInput(in);
  std::vector<wall::WallEntry> entries;
  try {
    entries = WallFromJson(document);
  } catch (const JsonError& error) {
    BadInput(in.value_or("standard input") + ":" + std::to_string(error.position.line) + ":" +
             std::to_string(error.position.column) + ": " + error.what());
  }
  pc::DosFiles files;
  CheckWallResult(ReplaceWall(files, wallPath, entries, ToolLockWait(wallPath)));
  return kDone;
}

int Trim(const std::string& wallPath, const std::vector<std::string>& arguments) {
  AtMost(arguments, 0, "trim");
  pc::DosFiles files;
  size_t kept = 0, dropped = 0;
  CheckWallResult(TrimWall(files, wallPath, kept, dropped, ToolLockWait(wallPath)));
  if (dropped == 0)
    WriteStandardOutput(wallPath + ": " + EntryCount(kept) + ", nothing to trim\n");
  else
    WriteStandardOutput(wallPath + ": dropped " + std::to_string(dropped) +
                        " bytes of a cut-off record at the end; " + EntryCount(kept) + " kept\n");
  return kDone;
}

int Check(const std::string& wallPath, const std::vector<std::string>& arguments) {
  AtMost(arguments, 0, "check");
  pc::DosFiles files;
  std::string bytes;
  CheckWallResult(ReadWallBytes(files, wallPath, bytes));
  std::vector<std::string> faults = CheckWall(bytes);
  std::string report;
  for (const std::string& fault : faults) report += wallPath + ": " + fault + "\n";
  if (faults.empty())
    report =
        wallPath + ": " + std::to_string(bytes.size() / wall::kEntrySize) + " entries, no faults\n";
  WriteStandardOutput(report);
  // Faults are a finding, not a Failure: the report goes to standard output and only the status
  // tells a script about them.
  return faults.empty() ? kDone : kFaultsFound;
}

constexpr Command kCommands[] = {
    {"list", List}, {"delete", Delete}, {"export", Export}, {"import", Import},
    {"html", Html}, {"check", Check},   {"trim", Trim},
};

}  // namespace

// The match is exact, case included. The pointer leads into the constant table, so it stays valid
// for the whole run and the caller frees nothing.
const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace pinwall
