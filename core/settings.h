// The settings of a run, read once from "param.dat", read-only after, never written back.
#pragma once
#include <string>
#include <vector>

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

// The fields of "param.dat", in file order.
inline constexpr std::string Settings::*kSettingsFields[] = {
    &Settings::portNumber,    &Settings::screenStyle, &Settings::receiveDir,
    &Settings::uploadDirFlag, &Settings::uploadDir,   &Settings::dszReceiveDir,
    &Settings::dszPathFlag,   &Settings::homeDir,     &Settings::dszStageDir,
};

// Pure: the record of the fields as read, in file order, with the two derived values.
Settings settingsFromFields(std::vector<std::string> fields);

Settings loadSettings();
