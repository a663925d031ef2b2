// The BBS drop files: the reader for the configured BBS type fills the caller fields of
// the session, and ReadDropFile normalises what it left.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

struct Door;

// Runs the reader (or log-on) for bbsType, then upper-cases the caller's names, sets
// ansiCapable and caps minutesAllowed at maxTime. A drop file that cannot be opened ends
// the program through FatalStartError.
void ReadDropFile(Door& door);

struct NameParts {
  std::string first, last;
};

enum class NameSeparators { Blank, BlankOrNul };

// Up to the first separator is the first name; every later byte that is not a separator
// is the last name ("JAN VAN DER BERG" gives "JAN" and "VANDERBERG").
NameParts SplitName(std::string_view text, NameSeparators separators = NameSeparators::Blank);

// The node part of a DORINFO file name: "A" to "Z" for 10 to 35, else the decimal number.
std::string NodeCharacter(int node);

// A Microsoft Binary Format single (mantissa bytes 0-2 least significant first, sign in the
// top bit of byte 2, exponent in byte 3 with bias 129, 0 meaning zero), truncated towards 0.
double MbfToReal(const std::array<uint8_t, 4>& bytes);

// The readers, one per drop-file format; only ReadDropFile calls them.
void ReadPcboardSys(Door& door);  // PCBoard 14.x and 15.x
void ReadPcboard12(Door& door);
void ReadDorinfo(Door& door);  // QUICK, RBBS and DORINFO1
void ReadInfoBbs(Door& door);
void ReadChainTxt(Door& door);
void ReadDoorSys(Door& door);
void ReadSfdoorsDat(Door& door);
void ReadJumperDat(Door& door);
void ReadTribbsSys(Door& door);

}  // namespace door
