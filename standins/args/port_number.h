#pragma once
// Serial port numbers on the transfer programs' command lines.
#include <string>

// The port number in a text of digits (leading zeros allowed), or 0 when the text is not one.
int parsePortNumber(const std::string& digits);

// The number made by the digits at the start of text, 0 when there are none; count receives
// how many characters they took.
int leadingPortNumber(const std::string& text, std::size_t& count);
