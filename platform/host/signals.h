// Signals that end a real process become an orderly end of the program.
#pragma once

namespace host {

// SIGHUP, SIGTERM, SIGINT and SIGPIPE set a flag instead of killing the process.
void CatchTerminationSignals();
// True once after such a signal arrived.
bool TakeTerminationRequest();

}  // namespace host
