// Signals that end a real process become an orderly end of the program.
#pragma once

namespace host {

// SIGTERM and SIGINT set a termination flag and SIGHUP a hang-up flag instead of killing
// the process; SIGPIPE is ignored, so a write to a vanished reader fails with EPIPE, and
// so is SIGXFSZ, so a write past a file size limit fails with EFBIG.
void CatchTerminationSignals();
// True once after SIGTERM or SIGINT arrived.
bool TakeTerminationRequest();
// True from the first SIGHUP on: the caller hung up, so no line has carrier any more.
bool HangUpReceived();

}  // namespace host
