// The settings of a run, read once from "param.dat" and never written back.
#pragma once
#include <string>

struct Settings {
    std::string portNumber;
    std::string screenStyle;
    std::string receiveDir;
    std::string uploadDirFlag;
    std::string uploadDir;
    std::string dszReceiveDir;
    std::string dszPathFlag;
    std::string homeDir;
    std::string dszStageDir;

    bool stagedDsz = false;   // dszPathFlag is exactly "NO"
    std::string uploadPrefix; // uploadDir when uploadDirFlag is exactly "YES"
};

void loadSettings(Settings& settings);

// The two derived values, from the fields as read.
void deriveSettings(Settings& settings);
