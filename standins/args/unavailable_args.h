#pragma once
// The command lines of Lynx, BiModem, CModem and JModem, read as far as the port they name:
// no free implementation of these protocols exists, so their stand-ins only check the port.
#include <string>
#include <vector>

struct PortRequest {
    std::string error; // one line saying what is wrong; empty when the line is understood
    bool usage = false;
    int port = 0;
};

// "lynx r /N /s DIR", "lynx s /N /s FILES", "lynx r /N /r /s DIR"
PortRequest parseLynxLine(const std::vector<std::string>& words);
// "bimodem /bSPEED /lN /dDIR", "bimodem /bSPEED /lN /uFILES"
PortRequest parseBimodemLine(const std::vector<std::string>& words);
// "cmodem /port=N /rx DIR", "cmodem /port=N /tx FILES"
PortRequest parseCmodemLine(const std::vector<std::string>& words);
// "jmodem sNNAME", "jmodem rNNAME": the port is the digits that follow the letter.
PortRequest parseJmodemLine(const std::vector<std::string>& words);
