#pragma once
// The end signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT) of an engine that runs in the stand-in's
// child: let in only while the engine waits for the line (ppoll with the mask that
// holdEndSignals gives), so that an end always finds the line and the file in order.
#include <csignal>

// Blocks the end signals and notes the one that comes; waking is the mask to wait with.
void holdEndSignals(sigset_t& waking);

// The end signal that came; 0 while none has.
int endSignalCame();

// Ends the process as sig does (its default action; status 128 + sig should it return).
[[noreturn]] void endAsSignal(int sig);
