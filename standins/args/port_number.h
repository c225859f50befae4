#pragma once
// Serial port numbers on the transfer programs' command lines, and the device each one names.
#include <string>

// The port number in a text of digits (leading zeros allowed), or 0 when the text is not one.
int parsePortNumber(const std::string& digits);

// The number made by the digits at the start of text, 0 when there are none; count receives
// how many characters they took.
int leadingPortNumber(const std::string& text, std::size_t& count);

// "KESTRA_COM2" for port 2: the environment variable that names the port's device.
std::string portVariable(int port);

// The device of a port: the variable's value when set and not empty, else /dev/ttyS<port-1>.
std::string portDevicePath(int port, const char* variableValue);
