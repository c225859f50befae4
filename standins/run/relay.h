#pragma once
// The stand-in owns the line; the protocol program talks to the stand-in, which passes the
// bytes on both ways. The program gets a socket (lrzsz, G-Kermit, the stand-in's own
// engines: a flush of it drops nothing the line sent) or, for a program that opens its line
// by name (C-Kermit), a pty of the stand-in's in raw mode, whose slave the stand-in holds
// open so that nothing the program wrote is lost when it closes it. Everything the program
// wrote reaches the line before its end ends the transfer, on a pty as on a UART, and the
// stand-in counts the bytes each way for the watchdog.
#include "standins/line/line.h"

#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <string>

// Sees each piece of the bytes passed, in order: fromLine, those from the line (the far
// end: the sender of a receive) before the program can read them; else those the program
// wrote, before the line has them. A ZMODEM receive reads the names sent in them.
using RelayBytesSeen = void (*)(void* context, bool fromLine, const unsigned char* bytes,
                                std::size_t length);

struct Relay {
    SerialLine* line = nullptr;
    int programFd = -1;      // the stand-in's end: a socket, or the pty's master
    int childFd = -1;        // the program's end: the socket's other side, or the pty's slave
    std::string childDevice; // the pty's slave, for a program that opens its line by name
    bool pty = false;
    bool lineOpen = true;
    bool programOpen = true;
    std::string toProgram;      // read from the line, not yet taken by the program
    std::uint64_t fromLine = 0; // bytes the line brought
    std::uint64_t toLine = 0;   // bytes the program wrote
    RelayBytesSeen seen = nullptr;
    void* seenContext = nullptr;
};

// Makes the program's end: a pty when the program opens a device by name, else a socket.
// False, with a message, when it cannot be made.
bool openRelay(Relay& relay, SerialLine& line, bool byName);

// The descriptors to wait on, at most two, put in fds; returns how many.
int relayFds(const Relay& relay, pollfd* fds);

// Passes on what the descriptors from relayFds have ready.
void pumpRelay(Relay& relay, const pollfd* fds, int count);

// After the program's end: passes on what it still wrote and waits until the line has sent
// it (a few seconds at most once nothing moves any more).
void finishRelay(Relay& relay);

// Closes the program's end; what it still holds is dropped.
void closeRelay(Relay& relay);
