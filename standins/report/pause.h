#pragma once
// The wait for a key at the end of a stand-in's run (KESTRA_PAUSE), so that what it says
// stays on the screen before kestra clears it.
#include <string>

enum class PauseSetting { failure, always, never, invalid };

// "failure" (also when unset or empty), "always", "never"; any other text is invalid.
PauseSetting pauseSetting(const char* value);

bool pauseWanted(PauseSetting setting, bool runGood);

// Writes the request on standard error and waits for one key read from /dev/tty, unechoed.
// Returns at once when there is no terminal to read from.
void waitForKey();
