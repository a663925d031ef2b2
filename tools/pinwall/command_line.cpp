#include "tools/pinwall/command_line.h"

#include <iostream>
#include <string_view>

#include "tools/pinwall/commands.h"
#include "tools/pinwall/tool_failure.h"

namespace pinwall {

namespace {

constexpr std::string_view kUsage =
    "Usage: pinwall [-f FILE] COMMAND\n"
    "The sysop's tool for the wall file of the pinbod door (FILE, default pinbod.dat).\n"
    "\n"
    "  list [--json]   the entries, newest first (1 = newest)\n"
    "  delete N        remove entry N, as list numbers them\n"
    "  export [OUT]    the whole wall as JSON to OUT (default standard output)\n"
    "  import [IN]     replace the wall with the JSON from IN (default standard input)\n"
    "  html [-o FILE]  the wall as a web page, to FILE (replaced in one step) or standard\n"
    "                  output\n"
    "  check           report what is wrong with the wall file\n"
    "  trim            keep the whole entries of a wall with a cut-off record at its end\n"
    "\n"
    "Exit status: 0 done, 1 check found faults, 2 bad command line or input,\n"
    "3 a file could not be read or written, 4 another program kept the wall locked\n"
    "(nothing was changed). See pinwall(1).\n";

int Run(std::vector<std::string> arguments) {
  // Recognised only as the sole argument: "--help list" goes on to FindCommand and ends as an
  // unknown command.
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << kUsage;
    return kDone;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::cout << "pinwall " << PINBOD_VERSION << "\n";
    return kDone;
  }
  std::string wallPath = "pinbod.dat";
  if (!arguments.empty() && arguments[0] == "-f") {
    if (arguments.size() < 2 || arguments[1].empty()) BadInput("-f needs a file name");
    wallPath = arguments[1];
    // Leaves the command at index 0: {-f, a.dat, list, --json} becomes {list, --json}. A -f after
    // the command is that command's own argument.
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  if (arguments.empty()) BadInput("no command (try pinwall --help)");
  const Command* command = FindCommand(arguments[0]);
  if (command == nullptr) BadInput("unknown command '" + arguments[0] + "' (try pinwall --help)");
  arguments.erase(arguments.begin());
  return command->run(wallPath, arguments);
}

}  // namespace

int RunTool(std::vector<std::string> arguments) {
  try {
    return Run(std::move(arguments));
  } catch (const Failure& failure) {
    std::cerr << "pinwall: " << failure.message << "\n";
    return failure.status;
  }
}

}  // namespace pinwall
