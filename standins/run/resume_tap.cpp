#include "standins/run/resume_tap.h"

#include <string>
#include <vector>

void seeResumeBytes(void* context, bool fromLine, const unsigned char* bytes, std::size_t length) {
    ResumeTap& tap = *static_cast<ResumeTap*>(context);
    if (fromLine) {
        std::vector<std::string> names;
        scanZfileNames(tap.scan, bytes, length, names);
        for (const std::string& name : names)
            keepResumeCopy(*tap.area, name);
        if (!names.empty()) tap.fileAnnounced = true;
    } else if (tap.fileAnnounced) {
        // The receiver answers a file's header once it has made the file.
        holdReceivedFiles(*tap.area);
        tap.fileAnnounced = false;
    }
}
