// Placeholder implementations, replaced subsystem by subsystem.
#include "console/command.h"
#include "console/cp437.h"
#include "console/dos_names.h"
#include "console/fields.h"
#include "console/files.h"
#include "console/screen.h"

FieldsRead parseFields(std::string_view, std::size_t) { return {{}, true}; }
std::vector<std::string> readSettingsFields(std::string_view, std::size_t count,
                                            Where) {
    return std::vector<std::string>(count);
}

void changeDir(std::string_view, Where) {}
void deleteFiles(std::string_view, Where) {}
std::string readWholeFile(std::string_view, Where) { return ""; }
bool sameDirectory(std::string_view, std::string_view) { return false; }
std::string currentDirectory() { return "."; }

void runCommand(std::string_view, Where) {}
std::string interpreterPath() { return "kcmd"; }

ImageHeader parseImageHeader(const unsigned char*) { return {}; }
Placement clipImage(std::uint16_t, std::uint16_t, std::size_t) { return {0, 0, 0}; }
static unsigned char memory[kDisplaySize];
unsigned char* displayMemory() { return memory; }
std::string paintPage(const unsigned char*, std::size_t, std::size_t, int, int, unsigned char) {
    return "";
}
void loadScreenImage(std::string_view, Where) {}
void showScreen(std::string_view, std::string_view, const std::string&, Where) {}

std::string_view cp437ToUtf8(unsigned char) { return "?"; }
int unicodeToCp437(char32_t c) { return c < 128 ? static_cast<int>(c) : -1; }
