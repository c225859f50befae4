#pragma once
// For a resume the protocol program talks to the stand-in over a socket, and the stand-in
// passes the bytes on between it and the line, reading the names the sender announces so
// that the receive area holds a copy of a file before the program looks for it.
#include "standins/receive/receive_area.h"
#include "standins/run/zfile_names.h"

#include <cstdint>
#include <poll.h>

struct ResumeTap {
    ReceiveArea* area = nullptr;
    int lineFd = -1;
    int programFd = -1; // the stand-in's end of the socket
    int childFd = -1;   // the program's end, its standard input and output
    bool lineOpen = true;
    bool programOpen = true;
    ZfileScan scan;
    bool fileAnnounced = false; // a header has passed that the receiver has not answered yet
    std::uint64_t fromLine = 0; // bytes the line brought: none when nobody answered
};

// Makes the socket; area (nullptr for a send) is the receive's. False, with a message, when
// it cannot be made.
bool openResumeTap(ResumeTap& tap, ReceiveArea* area, int lineFd);

// The descriptors to wait on, at most two, put in fds; returns how many.
int resumeTapFds(const ResumeTap& tap, pollfd* fds);

// Passes on what the descriptors from resumeTapFds have ready.
void pumpResumeTap(ResumeTap& tap, const pollfd* fds, int count);

// Passes on what the program still wrote and closes the socket.
void closeResumeTap(ResumeTap& tap);
