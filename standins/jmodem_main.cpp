// jmodem: the JModem command lines kestra builds; the protocol is not available here.
#include "standins/report/message.h"
#include "standins/unavailable.h"

int main(int argc, char** argv) {
    setMessageProgram("jmodem");
    Request request = parseJmodemLine(std::vector<std::string>(argv + 1, argv + argc));
    return reportUnavailable(request, "JModem", "jmodem",
                             "usage: jmodem sNNAME | rNNAME (JModem; port N, then the file; not "
                             "available on this system)\n");
}
