#pragma once
// A resume reads the names the sender announces in the bytes the relay passes from the line
// to the program (relay.h), so that the receive area holds a copy of a file before the
// program looks for it.
#include "standins/receive/receive_area.h"
#include "standins/run/zfile_names.h"

#include <cstddef>

struct ResumeTap {
    ReceiveArea* area = nullptr;
    ZfileScan scan;
};

// The relay's LineBytesSeen for a resume: context is the ResumeTap.
void seeResumeBytes(void* context, const unsigned char* bytes, std::size_t length);
