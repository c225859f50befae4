#pragma once
// The serial line a stand-in transfers over: opened, locked, set to raw 8-bit mode and
// put back afterwards.
#include <string>
#include <termios.h>

struct SerialLine {
    int fd = -1;
    int port = 0;
    std::string device;
    bool modeSaved = false;
    termios savedMode{};
};

// Opens the device of port, checks that it is a terminal line and takes an exclusive lock
// on it. Returns false when any of that fails, saying what is wrong unless quietly.
bool openLine(int port, SerialLine& line, bool quietly = false);

// The settings of KESTRA_COMn_STTY, then raw -echo cs8 -parenb clocal, the speed when it is
// not 0;
// flow control and the rest stay as found. Waiting input is kept: it may
// be the peer's handshake, and every protocol here skips what it cannot use.
bool setRawMode(SerialLine& line, int speed);

// Writes bytes, waiting at most a few seconds for a line that does not drain.
void writeToLine(const SerialLine& line, const std::string& bytes);

// Puts back the mode found at open and closes the line, which releases the lock.
void closeLine(SerialLine& line);
