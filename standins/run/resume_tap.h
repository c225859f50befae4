#pragma once
// A ZMODEM receive watches the bytes the relay passes (relay.h): it reads the names the
// sender announces, so that the receive area holds a copy of a file before the program
// looks for it (a resume), and once the receiver answers a header it holds the file made.
#include "standins/receive/receive_area.h"
#include "standins/run/zfile_names.h"

#include <cstddef>

struct ResumeTap {
    ReceiveArea* area = nullptr;
    ZfileScan scan;
    bool fileAnnounced = false; // a header has passed that the receiver has not answered yet
};

// The relay's RelayBytesSeen for a ZMODEM receive: context is the ResumeTap.
void seeResumeBytes(void* context, bool fromLine, const unsigned char* bytes, std::size_t length);
