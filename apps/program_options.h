// The options every program of the suite answers without doing its work: --help (also
// -h and /?), --version and --check. A board never passes a parameter beginning with
// "--", nor -h or /?.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace apps {

// With --help, -h, /? or --version among `arguments`: the text printed on standard output
// and exit status 0. Nothing otherwise.
std::optional<int> AnswerProgramOptions(std::string_view name, std::string_view usage,
                                        const std::vector<std::string_view>& arguments);
// Whether --check is among `arguments`: the node's set-up is checked, and no session runs.
bool CheckAsked(const std::vector<std::string_view>& arguments);

}  // namespace apps
