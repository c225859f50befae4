#pragma once
// A line that is a TCP connection: called out to, or the one call waited for on a
// listening socket that is closed as soon as the call is taken.
#include "standins/line/line.h"
#include "standins/line/network_port.h"

// Makes the connection of where into line.fd (non-blocking), telnet started when where
// speaks it. A call is waited for at most waitSeconds (0: as long as it takes), saying so
// first. Says what is wrong and returns false when it cannot be made.
bool openNetworkLine(SerialLine& line, const NetworkPort& where, int waitSeconds);

// Ends the connection: what was sent is let out and the end of it sent, then the far end's
// last bytes are read (so that closing does not reset the connection under them) until it
// closes too or has acknowledged it all, a second at most.
void closeNetworkLine(SerialLine& line);
