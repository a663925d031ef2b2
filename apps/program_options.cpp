#include "apps/program_options.h"

#include <algorithm>
#include <cstdio>

namespace apps {

std::optional<int> AnswerProgramOptions(std::string_view name, std::string_view usage,
                                        const std::vector<std::string_view>& arguments) {
  auto given = [&](std::string_view option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
  };
  if (given("--help") || given("-h") || given("/?")) {
    std::fwrite(usage.data(), 1, usage.size(), stdout);
  } else if (given("--version")) {
    // Plain stdio: the streams' start-up would set up every locale facet in each door.
    std::printf("%.*s %s\n", static_cast<int>(name.size()), name.data(), PINBOD_VERSION);
  } else {
    return std::nullopt;
  }
  return 0;
}

bool CheckAsked(const std::vector<std::string_view>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "--check") != arguments.end();
}

}  // namespace apps
