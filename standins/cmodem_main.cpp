// cmodem: the CModem command lines kestra builds; the protocol is not available here.
#include "standins/report/message.h"
#include "standins/unavailable.h"

int main(int argc, char** argv) {
    setMessageProgram("cmodem");
    Request request = parseCmodemLine(std::vector<std::string>(argv + 1, argv + argc));
    return reportUnavailable(
        request, "CModem", "cmodem",
        "usage: cmodem /port=N /rx DIR | /tx FILES... (CModem; not available on this system)\n");
}
