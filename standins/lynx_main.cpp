// lynx: the Lynx command lines kestra builds; the protocol is not available here.
#include "standins/report/message.h"
#include "standins/unavailable.h"

int main(int argc, char** argv) {
    setMessageProgram("lynx");
    Request request = parseLynxLine(std::vector<std::string>(argv + 1, argv + argc));
    return reportUnavailable(
        request, "Lynx", "lynx",
        "usage: lynx r|s /N [/r] /s NAMES... (Lynx; not available on this system)\n");
}
