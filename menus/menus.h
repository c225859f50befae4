// The transfer menus. Each shows its screen, waits for one of its keys and ends the run.
#pragma once
#include "console/where.h"
#include "core/settings.h"

#include <string>

[[noreturn]] void singleMenu(Settings& settings);
[[noreturn]] void batchMenu(Settings& settings);
[[noreturn]] void recoveryMenu(Settings& settings);

// Polls until one of the keys of a menu comes; an idle menu sleeps in poll(2).
std::string nextMenuKey(Where where = Where::here());
