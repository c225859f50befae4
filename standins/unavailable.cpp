#include "standins/unavailable.h"

#include "standins/message.h"
#include "standins/standin.h"

#include <string>

int reportUnavailable(const PortRequest& request, const char* protocol, const char* program,
                      const char* usage) {
    if (request.usage) {
        sayBlock(usage);
        return 2;
    }
    if (!request.error.empty()) {
        say(request.error);
        return 2;
    }
    if (!checkPort(request.port)) return 1;
    say(std::string("the ") + protocol +
        " protocol is not available on this system; to use a real " + protocol +
        " program, install it as " + program + " in a directory that comes before this " +
        "stand-in's on PATH");
    return 1;
}
