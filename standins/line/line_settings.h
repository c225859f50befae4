#pragma once
// The user's own settings for a port, KESTRA_COMn_STTY: stty settings (for example
// "115200 crtscts") applied to the line before the transfer sets raw 8-bit mode.
#include <string>

// Runs stty with the settings in the variable of port, the line as its standard input.
// True when the variable is unset or empty or stty accepted them; else says so.
bool applyLineSettings(int fd, int port);

// The name of the variable for port n: KESTRA_COMn_STTY.
std::string lineSettingsVariable(int port);
