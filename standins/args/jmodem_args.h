#pragma once
// The JModem command lines that kestra builds, read into a request: "jmodem sNNAME" sends
// the file NAME over port N, "jmodem rNNAME" receives into it. The original program's own
// form, with the name as a second word ("jmodem s1 NAME"), is read too.
#include "standins/args/request.h"

#include <string>
#include <vector>

struct JmodemRequest : Request {
    bool send = false;
    std::string name; // as typed: "\" and "/" both separate
};

// words: the arguments after the program name. No words asks for the usage text. Words
// after the first are the rest of a name that held blanks.
JmodemRequest parseJmodemLine(const std::vector<std::string>& words);

extern const char* const kJmodemUsage;
