#pragma once
// The wait for a key at the end of a stand-in's run (KESTRA_PAUSE), so that what it says
// stays on the screen before kestra clears it.
#include <string>

enum class PauseSetting { Failure, Always, Never, Invalid };

// "failure" (also when unset or empty), "always", "never"; any other text is invalid.
PauseSetting pauseSetting(const char* value);

bool pauseWanted(PauseSetting setting, bool runGood);

// Writes the request on standard error and waits for one key read from /dev/tty, unechoed.
// Returns at once when there is no terminal to read from.
void waitForKey();

// The end of every run that did not only print the usage: after a failure (or always, as
// KESTRA_PAUSE says) waits for a key so that the messages stay on the screen; never when
// the terminal is the line.
void endOfRun(bool good, bool lineIsTerminal = false);
