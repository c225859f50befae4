/*
 * Moves the fields of param.dat by position into the members kSettingsFields lists, then derives
 * two values.
 */
#include "core/settings.h"

#include "core/fields.h"

#include <iterator>

Settings settingsFromFields(std::vector<std::string> fields) {
    Settings settings;
    // Short input gains empty fields and extras are dropped, so fields[i] stays in range.
    fields.resize(std::size(kSettingsFields));
    for (std::size_t i = 0; i < std::size(kSettingsFields); ++i)
        settings.*kSettingsFields[i] = std::move(fields[i]);
    settings.stagedDsz = settings.dszPathFlag == "NO";
    settings.uploadPrefix = settings.uploadDirFlag == "YES" ? settings.uploadDir : std::string{};
    return settings;
}

Settings loadSettings() {
    return settingsFromFields(readSettingsFields("param.dat", std::size(kSettingsFields)));
}
