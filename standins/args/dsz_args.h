#pragma once
// The DSZ command lines that kestra builds, read into a request.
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

struct DszRequest {
    std::string error; // one line saying what is wrong; empty when the line is understood
    bool usage = false;
    int port = 1;
    DszAction action = DszAction::None;
    std::vector<std::string> files; // what a send names, as typed
    std::string directory;          // where a receive goes; empty: the current directory
};

// words: the arguments after the program name. No words asks for the usage text.
DszRequest parseDszLine(const std::vector<std::string>& words);

extern const char* const kDszUsage;
