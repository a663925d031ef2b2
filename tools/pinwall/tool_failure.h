// How a pinwall command ends when it cannot do its work: an exit status and one line
// for standard error.
#pragma once

#include <string>

namespace pinwall {

constexpr int kDone = 0;
constexpr int kFaultsFound = 1;
constexpr int kBadInput = 2;
constexpr int kFileFailed = 3;
constexpr int kWallBusy = 4;  // another program kept the wall locked; nothing changed

struct Failure {
  int status;
  std::string message;
};

[[noreturn]] inline void BadInput(const std::string& message) {
  throw Failure{kBadInput, message};
}

}  // namespace pinwall
