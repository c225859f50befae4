// The directory and file-name questions asked just before a command line is built.
#pragma once
#include "core/settings.h"
#include "menus/command_line.h"

#include <functional>
#include <string>
#include <string_view>

// Ask "Pathname" only when the line's directory, as the settings gave it, is
// empty; the answer goes into the line (never into the settings, nor "param.dat").
void askReceiveDir(LineValues& values);
void askDszReceiveDir(LineValues& values);

// Clears the screen and collects the names to send.
std::string askFileList(const Settings& settings);

// The questions of askFileList, with the asking handed in, so the stopping and
// joining rules can be checked without a terminal.
using Ask = std::function<std::string(std::string_view prompt)>;
std::string collectFileList(const std::string& uploadPrefix, const Ask& ask);
