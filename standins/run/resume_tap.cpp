#include "standins/run/resume_tap.h"

#include <string>
#include <vector>

void seeResumeBytes(void* context, const unsigned char* bytes, std::size_t length) {
    ResumeTap& tap = *static_cast<ResumeTap*>(context);
    std::vector<std::string> names;
    scanZfileNames(tap.scan, bytes, length, names);
    for (const std::string& name : names)
        keepResumeCopy(*tap.area, name);
}
