#pragma once
// The device a serial port number names (KESTRA_COMn, else /dev/ttyS(n-1)), and whether a
// device is the terminal the stand-in runs in.
#include <string>

// "KESTRA_COM2" for port 2: the environment variable that names the port's device.
std::string portVariable(int port);

// Pure: the device of a port given the variable's value: that value when set and not
// empty, else /dev/ttyS<port-1>.
std::string portDevicePath(int port, const char* variableValue);

// The device of a port as the environment names it now.
std::string portDevice(int port);

// True when the device (open as fd, or -1: named by its path) is the terminal the stand-in
// runs in.
bool isOwnTerminal(int fd, const std::string& device);
