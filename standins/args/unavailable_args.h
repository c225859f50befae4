#pragma once
// The command lines of Lynx, BiModem and CModem, read as far as the port they name:
// no free implementation of these protocols exists, so their stand-ins only check the port.
#include "standins/args/request.h"

#include <string>
#include <vector>

// "lynx r /N /s DIR", "lynx s /N /s FILES", "lynx r /N /r /s DIR"
Request parseLynxLine(const std::vector<std::string>& words);
// "bimodem /bSPEED /lN /dDIR", "bimodem /bSPEED /lN /uFILES"
Request parseBimodemLine(const std::vector<std::string>& words);
// "cmodem /port=N /rx DIR", "cmodem /port=N /tx FILES"
Request parseCmodemLine(const std::vector<std::string>& words);
