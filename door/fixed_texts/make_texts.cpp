// Build tool: turns the UTF-8 text table into a header of exact GB2312 byte strings.
//
// Table lines:  kName = "text"   (escapes \" \\ \xHH; '#' starts a comment line)
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& why) {
  std::cerr << where << ": " << why << "\n";
  std::exit(1);
}

std::string Unescape(const std::string& quoted, const std::string& where) {
  std::string out;
  for (size_t i = 0; i < quoted.size(); ++i) {
    char c = quoted[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= quoted.size()) Fail(where, "escape at end of text");
    char e = quoted[i];
    if (e == '"' || e == '\\') {
      out += e;
    } else if (e == 'x' && i + 2 < quoted.size()) {
      out += static_cast<char>(std::stoi(quoted.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      Fail(where, "unknown escape");
    }
  }
  return out;
}

std::string ToGb2312(const std::string& utf8, const std::string& where) {
  iconv_t cd = iconv_open("GB2312", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) Fail(where, "iconv has no GB2312");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1))
    Fail(where, "text is not representable in GB2312");
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// Every byte as a hex escape: exact, and no escape can swallow a following digit.
std::string CppLiteral(const std::string& bytes) {
  std::string out = "\"";
  char hex[8];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    out += hex;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("make_texts", "usage: make_texts table.def out.h");
  std::ifstream table(argv[1]);
  if (!table) Fail(argv[1], "cannot open");
  std::ostringstream header;
  header << "// Generated from door/fixed_texts/texts.def: the fixed texts as GB2312 bytes.\n"
            "#pragma once\n#include <string_view>\n\nnamespace texts {\n";
  std::string line;
  int number = 0;
  while (std::getline(table, line)) {
    ++number;
    std::string where = std::string(argv[1]) + ":" + std::to_string(number);
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    size_t eq = line.find('=');
    size_t open = line.find('"');
    size_t close = line.rfind('"');
    if (eq == std::string::npos || open == std::string::npos || close <= open)
      Fail(where, "expected kName = \"text\"");
    std::string name = line.substr(start, line.find_first_of(" \t=", start) - start);
    std::string bytes = ToGb2312(Unescape(line.substr(open + 1, close - open - 1), where), where);
    header << "inline constexpr std::string_view " << name << "{" << CppLiteral(bytes) << ", "
           << bytes.size() << "};\n";
  }
  header << "}  // namespace texts\n";
  std::ofstream out(argv[2]);
  out << header.str();
  return out ? 0 : 1;
}
