#include "platform/host/signals.h"

#include <csignal>
#include <initializer_list>

namespace host {

namespace {

volatile std::sig_atomic_t terminationRequested = 0;

extern "C" void NoteTermination(int) {
  terminationRequested = 1;
}

}  // namespace

void CatchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = NoteTermination;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGPIPE}) sigaction(signal, &action, nullptr);
}

bool TakeTerminationRequest() {
  if (terminationRequested == 0) return false;
  terminationRequested = 0;
  return true;
}

}  // namespace host
