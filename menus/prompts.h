// The directory and file-name questions asked just before a command line is built.
#pragma once
#include "core/settings.h"

#include <functional>
#include <string>
#include <string_view>

// Ask "Pathname" only when the directory is empty; the answer replaces it for
// the rest of the run (never written back to "param.dat").
void askReceiveDir(Settings& settings);
void askDszReceiveDir(Settings& settings);

// Clears the screen and collects the names to send.
std::string askFileList(const Settings& settings);

// The questions of askFileList, with the asking handed in, so the stopping and
// joining rules can be checked without a terminal.
using Ask = std::function<std::string(std::string_view prompt)>;
std::string collectFileList(const std::string& uploadPrefix, const Ask& ask);
