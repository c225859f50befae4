#include "core/settings.h"

#include "console/fields.h"

void deriveSettings(Settings& settings) {
    settings.stagedDsz = settings.dszPathFlag == "NO";
    settings.uploadPrefix = settings.uploadDirFlag == "YES" ? settings.uploadDir : std::string{};
}

void loadSettings(Settings& settings) {
    auto fields = readSettingsFields("param.dat", 9);
    std::string* members[] = {
        &settings.portNumber,    &settings.screenStyle, &settings.receiveDir,
        &settings.uploadDirFlag, &settings.uploadDir,   &settings.dszReceiveDir,
        &settings.dszPathFlag,   &settings.homeDir,     &settings.dszStageDir,
    };
    for (std::size_t i = 0; i < 9; ++i)
        *members[i] = std::move(fields[i]);
    deriveSettings(settings);
}
