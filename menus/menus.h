// The transfer menus. Each shows its screen, waits for one of its keys and ends the run.
#pragma once
#include "core/settings.h"

[[noreturn]] void singleMenu(const Settings& settings);
[[noreturn]] void batchMenu(const Settings& settings);
[[noreturn]] void recoveryMenu(const Settings& settings);

// Escape's entry in the main menu: the run ends with nothing done.
[[noreturn]] void quitMenu(const Settings& settings);
