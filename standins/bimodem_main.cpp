// bimodem: the BiModem command lines kestra builds; the protocol is not available here.
#include "standins/report/message.h"
#include "standins/unavailable.h"

int main(int argc, char** argv) {
    setMessageProgram("bimodem");
    Request request = parseBimodemLine(std::vector<std::string>(argv + 1, argv + argc));
    return reportUnavailable(
        request, "BiModem", "bimodem",
        "usage: bimodem /bSPEED /lN /dDIR | /uFILES... (BiModem; not available on this system)\n");
}
