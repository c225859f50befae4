// The line-speed menu of the SuperK and BiModem transfers.
#pragma once
#include "core/settings.h"

#include <string>

// Shows "rate.bsv", waits for "1", "2" or "3" and returns 1200, 2400 or 9600
// with the screen cleared; Escape ends the run.
int chooseSpeed(const Settings& settings);

// The SuperK speed option, " s1200", and the BiModem command head, "bimodem /b1200".
std::string speedTextFor(int speed);
std::string bimodemHeadFor(int speed);
