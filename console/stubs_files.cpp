// Placeholder implementations, replaced subsystem by subsystem.
#include "console/command.h"
#include "console/cp437.h"
#include "console/dos_names.h"
#include "console/fields.h"
#include "console/files.h"
#include "console/screen.h"

FieldsRead parseFields(std::string_view, std::size_t) { return {{}, true}; }
std::vector<std::string> readSettingsFields(std::string_view, std::size_t count,
                                            std::source_location) {
    return std::vector<std::string>(count);
}

bool wildcardMatch(std::string_view pattern, std::string_view name) { return pattern == name; }
bool hasWildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}
std::string posixSeparators(std::string_view dosName) {
    std::string s(dosName);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}
ResolvedName resolveName(std::string_view dosName) { return {posixSeparators(dosName), false}; }
SplitName splitName(std::string_view dosName) { return {"", std::string(dosName)}; }
Matches matchFiles(std::string_view) { return {{}, false}; }

void changeDir(std::string_view, std::source_location) {}
void deleteFiles(std::string_view, std::source_location) {}
std::string readWholeFile(std::string_view, std::source_location) { return ""; }
bool sameDirectory(std::string_view, std::string_view) { return false; }
std::string currentDirectory() { return "."; }

void runCommand(std::string_view, std::source_location) {}
std::string interpreterPath() { return "kcmd"; }

ImageHeader parseImageHeader(const unsigned char*) { return {}; }
Placement clipImage(std::uint16_t, std::uint16_t, std::size_t) { return {0, 0, 0}; }
static unsigned char memory[kDisplaySize];
unsigned char* displayMemory() { return memory; }
std::string paintPage(const unsigned char*, std::size_t, std::size_t, int, int, unsigned char) {
    return "";
}
void loadScreenImage(std::string_view, std::source_location) {}
void showScreen(std::string_view, std::string_view, const std::string&, std::source_location) {}
