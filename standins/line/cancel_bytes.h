#pragma once
// What a stand-in writes to the line to call off a transfer the protocol's way.
#include <string>

// ZMODEM's abort sequence: ten CAN bytes, then ten backspaces to wipe them from a terminal.
// XMODEM and YMODEM receivers and senders stop at two CANs, so the same bytes serve them.
std::string zmodemCancel();

// A Kermit Error packet carrying text (type-1 block check, sequence number 0).
std::string kermitErrorPacket(const std::string& text);
