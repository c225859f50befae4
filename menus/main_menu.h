#pragma once
#include "core/settings.h"

[[noreturn]] void mainMenu(Settings& settings);
