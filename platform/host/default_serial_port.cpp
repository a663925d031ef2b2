#include "platform/host/default_serial_port.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// A small file of the kernel's, as text; empty when it cannot be read. (Plain stdio: the
// C++ streams would set up every locale facet for these few bytes.)
std::string Contents(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "re")) {
    char buffer[256];
    size_t count = std::fread(buffer, 1, sizeof buffer, file);
    text.assign(buffer, count);
    std::fclose(file);
  }
  return text;
}

bool IsConsole(const std::string& name, const std::string& ttyClasses) {
  std::string active = Contents(ttyClasses + "/console/active");
  for (char* device = std::strtok(active.data(), " \n"); device != nullptr;
       device = std::strtok(nullptr, " \n"))
    if (name == device) return true;
  return false;
}

}  // namespace

DefaultSerialPort FindDefaultSerialPort(int comPort, const std::string& ttyClasses) {
  std::string name = "ttyS" + std::to_string(comPort - 1);
  DefaultSerialPort port{"/dev/" + name, ""};
  std::string type = Contents(ttyClasses + "/" + name + "/type");
  std::string why;
  if (type.empty())
    why = port.path + " is no serial port of this machine";
  else if (std::strtol(type.c_str(), nullptr, 10) == 0)
    why = port.path + " has no UART behind it";
  else if (IsConsole(name, ttyClasses))
    why = port.path + " is the system console";
  if (!why.empty()) {
    std::string setting = "PINBOD_COM" + std::to_string(comPort);
    port.unusable =
        setting + " is not set, and " + why + ": set " + setting + " to the caller's line";
  }
  return port;
}

}  // namespace host
