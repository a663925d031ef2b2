#include "platform/host/tty_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>

namespace host {

namespace {

struct StandardRate {
  uint32_t bitsPerSecond;
  speed_t speed;
};

constexpr StandardRate kStandardRates[] = {
    {300, B300},     {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

// A UART divisor can ask for rates termios does not name (14400, 28800).
speed_t NearestSpeed(uint32_t bitsPerSecond) {
  const StandardRate* nearest = std::begin(kStandardRates);
  auto distance = [&](const StandardRate& rate) {
    return std::llabs(static_cast<long long>(rate.bitsPerSecond) - bitsPerSecond);
  };
  for (const StandardRate& rate : kStandardRates)
    if (distance(rate) < distance(*nearest)) nearest = &rate;
  return nearest->speed;
}

}  // namespace

void MakeRaw(termios& settings) {
  cfmakeraw(&settings);
  settings.c_cc[VMIN] = 1;  // with VMIN 0 an empty non-blocking read would look like EOF
  settings.c_cc[VTIME] = 0;
}

std::unique_ptr<TtyLine> TtyLine::Open(const std::string& path) {
  // O_NOCTTY: the caller's line never becomes the program's controlling terminal.
  int descriptor = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  termios original{};
  if (tcgetattr(descriptor, &original) != 0) {
    close(descriptor);
    return nullptr;
  }
  int bits = 0;
  bool hasModemLines = ioctl(descriptor, TIOCMGET, &bits) == 0;
  return std::unique_ptr<TtyLine>(new TtyLine(descriptor, original, hasModemLines));
}

TtyLine::TtyLine(int descriptor, const termios& original, bool hasModemLines)
    : StreamLine(descriptor, descriptor, true),
      original_(original),
      hasModemLines_(hasModemLines) {}

TtyLine::~TtyLine() {
  if (!inUse()) return;  // never touched
  // Without HUPCL, so closing the device does not hang up the caller on the way back
  // to the BBS.
  termios restored = original_;
  restored.c_cflag &= ~HUPCL;
  tcsetattr(outputDescriptor(), TCSANOW, &restored);
}

void TtyLine::TakeIntoUse() {
  termios settings = original_;
  MakeRaw(settings);
  // The program watches DCD and CTS itself: the kernel neither hangs up nor holds output.
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_cflag &= ~(HUPCL | CRTSCTS);
  tcsetattr(outputDescriptor(), TCSANOW, &settings);
  SetModemLines(TIOCM_DTR | TIOCM_RTS, true);
}

int TtyLine::ModemLines() {
  int bits = 0;
  return ioctl(outputDescriptor(), TIOCMGET, &bits) == 0 ? bits : 0;
}

void TtyLine::SetModemLines(int bits, bool on) {
  if (hasModemLines_) ioctl(outputDescriptor(), on ? TIOCMBIS : TIOCMBIC, &bits);
}

bool TtyLine::ModemCarrier() {
  return !hasModemLines_ || (ModemLines() & TIOCM_CAR) != 0;
}

bool TtyLine::ClearToSend() {
  Use();
  return !hasModemLines_ || (ModemLines() & TIOCM_CTS) != 0;
}

void TtyLine::SetDataTerminalReady(bool on) {
  Use();
  SetModemLines(TIOCM_DTR, on);
}

void TtyLine::SetRate(uint32_t bitsPerSecond) {
  Use();
  termios settings{};
  if (tcgetattr(outputDescriptor(), &settings) != 0) return;
  cfsetspeed(&settings, NearestSpeed(bitsPerSecond));
  tcsetattr(outputDescriptor(), TCSANOW, &settings);
}

}  // namespace host
