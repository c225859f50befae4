// The command interpreter: one command line at a time, waited for.
#pragma once
#include "console/where.h"
#include <string>
#include <string_view>

constexpr std::size_t kCommandLimit = 124;

void runCommand(std::string_view text, Where where = Where::here());

// The command that runs a transfer program: as runCommand, and when it ends with a
// non-zero status (or by a signal) the run's normal stop exits with kExitTransferFailed.
void runTransferCommand(std::string_view text, Where where = Where::here());

// $COMSPEC when set and not empty, else kcmd beside this executable, else the
// one in the install prefix.
std::string interpreterPath();
