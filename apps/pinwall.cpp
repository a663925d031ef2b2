// pinwall: the sysop's tool for the wall file. Lists, deletes, exports, imports and
// checks entries of "pinbod.dat"; no door session, no caller.
#include <string>
#include <vector>

#include "tools/pinwall/command_line.h"

int main(int argc, char** argv) {
  return pinwall::RunTool(std::vector<std::string>(argv + 1, argv + argc));
}
