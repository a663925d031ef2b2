#include "platform/host/signals.h"

#include <csignal>
#include <initializer_list>

namespace host {

namespace {

volatile std::sig_atomic_t terminationRequested = 0;
volatile std::sig_atomic_t hangUpReceived = 0;

extern "C" void NoteTermination(int) {
  terminationRequested = 1;
}

extern "C" void NoteHangUp(int) {
  hangUpReceived = 1;
}

// No SA_RESTART: a signal wakes a waiting poll() or write() so the program looks again.
void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchTerminationSignals() {
  for (int signal : {SIGTERM, SIGINT}) Catch(signal, NoteTermination);
  Catch(SIGHUP, NoteHangUp);
  Catch(SIGPIPE, SIG_IGN);
  // A file size limit then fails the write (EFBIG) instead of killing the program, so
  // the wall's error path runs and the terminals are restored.
  Catch(SIGXFSZ, SIG_IGN);
}

bool TakeTerminationRequest() {
  if (terminationRequested == 0) return false;
  terminationRequested = 0;
  return true;
}

bool HangUpReceived() {
  return hangUpReceived != 0;
}

}  // namespace host
