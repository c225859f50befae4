/*
 * Follows a ZMODEM exchange piece by piece and keeps the receive area in step with it, one
 * direction setting a flag that the other clears.
 */
#include "standins/run/resume_tap.h"

#include <vector>

void seeResumeBytes(void* context, bool fromLine, const unsigned char* bytes, std::size_t length) {
    ResumeTap& tap = *static_cast<ResumeTap*>(context);
    if (fromLine) {
        std::vector<ZfileHeader> headers;
        // The scan state stays in the tap, so it carries over from one piece to the next.
        scanZfileHeaders(tap.scan, bytes, length, headers);
        for (const ZfileHeader& header : headers)
            noteFileHeader(*tap.area, header.name, header.size, header.date);
        if (!headers.empty()) tap.fileAnnounced = true;
    } else if (tap.fileAnnounced) {
        // The receiver answers a file's header once it has made the file.
        holdReceivedFiles(*tap.area);
        tap.fileAnnounced = false;
    }
}
