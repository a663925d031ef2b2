#include "apps/program_options.h"

#include <algorithm>
#include <iostream>

namespace apps {

std::optional<int> AnswerProgramOptions(std::string_view name, std::string_view usage,
                                        const std::vector<std::string_view>& arguments) {
  auto given = [&](std::string_view option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
  };
  if (given("--help")) {
    std::cout << usage;
  } else if (given("--version")) {
    std::cout << name << " " << PINBOD_VERSION << "\n";
  } else {
    return std::nullopt;
  }
  return 0;
}

}  // namespace apps
