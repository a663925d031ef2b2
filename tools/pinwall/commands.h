// pinwall's commands. Each works on the wall file at `wallPath` with the arguments
// that follow its name and gives the exit status, or throws Failure. A new command is
// one function and one row of the table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pinwall {

struct Command {
  std::string_view name;
  int (*run)(const std::string& wallPath, const std::vector<std::string>& arguments);
};

// The command called `name`; nullptr when there is none.
const Command* FindCommand(std::string_view name);

}  // namespace pinwall
