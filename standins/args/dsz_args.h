#pragma once
// The DSZ command lines that kestra builds, read into a request.
#include "standins/args/request.h"

#include <string>
#include <vector>

enum class DszAction {
    None,
    SendZmodem,
    SendYmodem,
    ReceiveZmodem,
    ResumeZmodem,
    ReceiveYmodem,
    ReceiveYmodemG
};

struct DszRequest : Request {
    DszAction action = DszAction::None;
    std::vector<std::string> files; // what a send names, as typed
    std::string directory;          // where a receive goes; empty: the current directory
};

// words: the arguments after the program name. No words asks for the usage text.
DszRequest parseDszLine(const std::vector<std::string>& words);

extern const char* const kDszUsage;
