// While kcmd waits for a program, a signal that would end kcmd (kestra passing on the
// one that ends it, a hangup, a kill) goes to the program first: kcmd ends only once
// the program has, so that nothing kcmd started outlives it.
#pragma once
#include <csignal>
#include <sys/types.h>

// Blocks the ending signals until passSignalsTo; `unblocked` is the mask to give the
// program.
void holdEndingSignals(sigset_t& unblocked);

// From now on the ending signals are passed to `program` (0: kcmd ends at once, as it
// would have); unblocks them.
void passSignalsTo(pid_t program, const sigset_t& unblocked);

// The program has ended: the signals end kcmd itself again.
void stopPassingSignals();
