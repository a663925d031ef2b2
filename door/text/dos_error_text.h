// What a DOS error number means, in the words the door shows the sysop.
#pragma once

#include <string>
#include <string_view>

namespace door {

// The DosFiles error numbers by name; every other number reads "input/output error".
std::string_view DosErrorText(int error);
// How a file's failure is told: "pinbod.dat: access denied (error 5)".
std::string FileErrorLine(std::string_view file, int error);

}  // namespace door
