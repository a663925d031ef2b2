// pinwall: the sysop's tool for the wall file. Lists, deletes, exports, imports and
// checks entries of "pinbod.dat"; no door session, no caller.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/dos_files.h"
#include "wall/wall_check.h"
#include "wall/wall_edit.h"
#include "wall/wall_json.h"
#include "wall/wall_text.h"

namespace {

constexpr int kDone = 0;
constexpr int kFaultsFound = 1;
constexpr int kBadInput = 2;
constexpr int kFileFailed = 3;

constexpr std::string_view kUsage =
    "Usage: pinwall [-f FILE] COMMAND\n"
    "The sysop's tool for the wall file of the pinbod door (FILE, default pinbod.dat).\n"
    "\n"
    "  list [--json]   the entries, newest first (1 = newest)\n"
    "  delete N        remove entry N, as list numbers them\n"
    "  export [OUT]    the whole wall as JSON to OUT (default standard output)\n"
    "  import [IN]     replace the wall with the JSON from IN (default standard input)\n"
    "  check           report what is wrong with the wall file\n"
    "\n"
    "Exit status: 0 done, 1 check found faults, 2 bad command line or input,\n"
    "3 a file could not be read or written. See pinwall(1).\n";

// Thrown for a failure that ends the command; the message goes to standard error.
struct Failure {
  int status;
  std::string message;
};

[[noreturn]] void BadInput(const std::string& message) {
  throw Failure{kBadInput, message};
}

std::string WallErrorText(int error) {
  switch (error) {
    case pc::DosFiles::kFileNotFound:
      return "no such file";
    case pc::DosFiles::kPathNotFound:
      return "no such directory";
    case pc::DosFiles::kAccessDenied:
      return "access denied (no permission, or not a file)";
    case pc::DosFiles::kReadPastEnd:
      return "the last record is cut off (see pinwall check)";
    case pc::DosFiles::kWriteFailed:
      return "write failed or disk full";
    default:
      return std::strerror(error);  // the others are the system's own numbers
  }
}

void CheckWallResult(const wall::FileResult& result) {
  if (result.error != 0)
    throw Failure{kFileFailed, result.file + ": " + WallErrorText(result.error)};
}

[[noreturn]] void SystemFailure(const std::string& file) {
  throw Failure{kFileFailed, file + ": " + std::strerror(errno)};
}

void WriteAll(int descriptor, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) SystemFailure(name);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string ReadAll(int descriptor, const std::string& name) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(descriptor, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) SystemFailure(name);
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

class Tool {
 public:
  explicit Tool(std::string wallPath) : wallPath_(std::move(wallPath)) {}

  int List(bool json) {
    std::vector<wall::WallEntry> entries = Entries();
    if (json) {
      WriteAll(STDOUT_FILENO, wall::WallToJson(entries), "standard output");
      return kDone;
    }
    std::string text;
    for (size_t index = 0; index < entries.size(); ++index) {
      const wall::WallEntry& entry = entries[index];
      text += std::to_string(index + 1) + "  " + wall::DisplayText(entry.date) + " " +
              wall::DisplayText(entry.time) + "  " + wall::DisplayText(entry.name) + "\n";
      for (const std::string& line : entry.lines)
        text += line.empty() ? "\n" : "    " + wall::DisplayText(line) + "\n";
    }
    WriteAll(STDOUT_FILENO, text, "standard output");
    return kDone;
  }

  int Delete(const std::string& numberText) {
    size_t number = EntryNumber(numberText);
    size_t count = 0;
    CheckWallResult(wall::DeleteEntry(files_, wallPath_, number, count));
    if (number > count)
      BadInput("delete: no entry " + numberText + ": " + wallPath_ + " holds " +
               std::to_string(count) + (count == 1 ? " entry" : " entries"));
    return kDone;
  }

  int Export(const std::optional<std::string>& out) {
    std::string json = wall::WallToJson(Entries());
    if (!out) {
      WriteAll(STDOUT_FILENO, json, "standard output");
      return kDone;
    }
    int descriptor = ::open(out->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) SystemFailure(*out);
    WriteAll(descriptor, json, *out);
    if (::close(descriptor) != 0) SystemFailure(*out);
    return kDone;
  }

  int Import(const std::optional<std::string>& in) {
    std::string name = in.value_or("standard input");
    std::string document;
    if (in) {
      int descriptor = ::open(in->c_str(), O_RDONLY | O_CLOEXEC);
      if (descriptor < 0) SystemFailure(*in);
      document = ReadAll(descriptor, *in);
      ::close(descriptor);
    } else {
      document = ReadAll(STDIN_FILENO, name);
    }
    std::vector<wall::WallEntry> entries;
    try {
      entries = wall::WallFromJson(document);
    } catch (const wall::JsonError& error) {
      BadInput(name + ":" + std::to_string(error.position.line) + ":" +
               std::to_string(error.position.column) + ": " + error.what());
    }
    CheckWallResult(wall::ReplaceWall(files_, wallPath_, entries));
    return kDone;
  }

  int Check() {
    std::string bytes;
    CheckWallResult(wall::ReadWallBytes(files_, wallPath_, bytes));
    std::vector<std::string> faults = wall::CheckWall(bytes);
    std::string report;
    for (const std::string& fault : faults) report += wallPath_ + ": " + fault + "\n";
    if (faults.empty())
      report = wallPath_ + ": " + std::to_string(bytes.size() / wall::kEntrySize) +
               " entries, no faults\n";
    WriteAll(STDOUT_FILENO, report, "standard output");
    return faults.empty() ? kDone : kFaultsFound;
  }

 private:
  std::vector<wall::WallEntry> Entries() {
    std::string bytes;
    CheckWallResult(wall::ReadWallBytes(files_, wallPath_, bytes));
    std::vector<wall::EntryBytes> records;
    CheckWallResult({wallPath_, wall::SplitRecords(bytes, records)});
    std::vector<wall::WallEntry> entries;
    for (const wall::EntryBytes& record : records) entries.push_back(wall::DecodeEntry(record));
    return entries;
  }

  static size_t EntryNumber(const std::string& text) {
    bool digits = !text.empty() && text.size() <= 9 &&
                  text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoi(text) < 1)
      BadInput("delete: '" + text + "' is not an entry number (1 = newest)");
    return std::stoi(text);
  }

  pc::DosFiles files_;
  std::string wallPath_;
};

// The command's own arguments after its name; at most `most` of them.
void AtMost(const std::vector<std::string>& arguments, size_t most, const std::string& command) {
  if (arguments.size() > most)
    BadInput(command + ": unexpected argument '" + arguments[most] + "'");
}

int Run(std::vector<std::string> arguments) {
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::cout << kUsage;
    return kDone;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::cout << "pinwall 1.0.0\n";
    return kDone;
  }
  std::string wallPath = "pinbod.dat";
  if (!arguments.empty() && arguments[0] == "-f") {
    if (arguments.size() < 2 || arguments[1].empty()) BadInput("-f needs a file name");
    wallPath = arguments[1];
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  if (arguments.empty()) BadInput("no command (try pinwall --help)");
  std::string command = arguments[0];
  arguments.erase(arguments.begin());
  auto optional = [&]() -> std::optional<std::string> {
    if (arguments.empty()) return std::nullopt;
    return arguments[0];
  };
  Tool tool(wallPath);
  if (command == "list") {
    AtMost(arguments, 1, command);
    if (!arguments.empty() && arguments[0] != "--json")
      BadInput("list: unknown option '" + arguments[0] + "'");
    return tool.List(!arguments.empty());
  }
  if (command == "delete") {
    if (arguments.empty()) BadInput("delete: which entry? (delete N, 1 = newest)");
    AtMost(arguments, 1, command);
    return tool.Delete(arguments[0]);
  }
  if (command == "export") {
    AtMost(arguments, 1, command);
    return tool.Export(optional());
  }
  if (command == "import") {
    AtMost(arguments, 1, command);
    return tool.Import(optional());
  }
  if (command == "check") {
    AtMost(arguments, 0, command);
    return tool.Check();
  }
  BadInput("unknown command '" + command + "' (try pinwall --help)");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Failure& failure) {
    std::cerr << "pinwall: " << failure.message << "\n";
    return failure.status;
  }
}
