// pinwall: the sysop's tool for the wall file. Lists, deletes, exports, imports and
// checks entries of "pinbod.dat"; no door session, no caller.
#include <csignal>
#include <string>
#include <vector>

#include "tools/pinwall/command_line.h"

int main(int argc, char** argv) {
  // Past a file size limit a write fails (EFBIG) instead of killing the tool, so it
  // ends with its file status and the work file it made is removed again.
  std::signal(SIGXFSZ, SIG_IGN);
  return pinwall::RunTool(std::vector<std::string>(argv + 1, argv + argc));
}
