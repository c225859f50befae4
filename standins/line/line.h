#pragma once
// The serial line a stand-in transfers over: opened, locked, set to raw 8-bit mode and
// put back afterwards. The stand-in alone reads and writes it (the protocol program talks
// to the stand-in, relay.h), without blocking.
#include <cstddef>
#include <string>
#include <termios.h>

struct Telnet;

struct SerialLine {
    int fd = -1;
    int port = 0;
    std::string device;
    bool modeSaved = false;
    termios savedMode{};
    std::string outgoing; // bytes for the line that it has not taken yet
    int lockFd = -1;      // the terminal's own device, opened for its lock, when fd is /dev/tty's
    bool network = false; // a TCP connection (network_line.h), not a device
    Telnet* telnet = nullptr; // the connection speaks telnet
};

// Opens the device of port, checks that it is a terminal line and takes an exclusive lock
// on it (for /dev/tty, whose inode every terminal shares, on the device that the terminal
// really is). Returns false when any of that fails, saying what is wrong unless quietly.
// A port named as a TCP connection (network_port.h) is connected, or its one call waited for
// at most waitSeconds (0: as long as it takes); quietly, nothing is tried for it.
bool openLine(int port, SerialLine& line, bool quietly = false, int waitSeconds = 60);

// The settings of KESTRA_COMn_STTY, then raw -echo cs8 -parenb clocal, the speed when it is
// not 0 (a connection has no such settings);
// flow control and the rest stay as found. Waiting input is kept: it may
// be the peer's handshake, and every protocol here skips what it cannot use.
bool setRawMode(SerialLine& line, int speed);

enum class LineRead { Data, Nothing, Ended };

// Appends what the line has now to data, without waiting. Ended: the line is gone (a hang-up).
LineRead readFromLine(SerialLine& line, std::string& data);

// Queues bytes for the line.
void queueForLine(SerialLine& line, const unsigned char* bytes, std::size_t length);

// Writes what is queued as far as the line takes it now; false when the line is gone.
bool sendQueued(SerialLine& line);

// Waits until the line has sent what it holds: the queue, then the device's own buffer (on
// a pty tcdrain does not wait), giving up once nothing has moved for seconds.
void drainLine(SerialLine& line, double seconds);

// Queues bytes and drains the line, waiting at most a few seconds for a line that does not.
void writeToLine(SerialLine& line, const std::string& bytes);

// Puts back the mode found at open and closes the line, which releases the lock; a
// connection is ended.
void closeLine(SerialLine& line);
