// DSZ run from a copy of "dsz.com" placed in the directory of the transfer,
// for a DSZ that can't be given a directory on its command line.
#pragma once
#include "core/settings.h"
#include "menus/command_line.h"

#include <string_view>

// Copies DSZ from homeDir into dszStageDir, runs command there, deletes the copy
// (`copyName`) and changes back to homeDir.
[[noreturn]] void stagedReceive(const Settings& settings, const Command& command,
                                std::string_view copyName);

// Asks for the directory of the files to send, copies DSZ there from the current
// directory, asks for the names and sends them from there with command, the names as its
// {fileList} and the rest of values as they are.
[[noreturn]] void stagedSend(const Settings& settings, const Command& command, LineValues values);
