/*
 * Fills in the directories and file names a command line needs, asking only where the settings
 * leave a gap.
 */
#include "menus/prompts.h"

#include "console/display.h"
#include "console/prompt.h"

namespace {
void askDirectory(std::string& directory) {
    // A directory already set is kept without a question.
    if (directory.empty()) directory = promptLine("Pathname");
}
} // namespace

void askReceiveDir(LineValues& values) {
    askDirectory(values.receiveDir);
}

void askDszReceiveDir(LineValues& values) {
    askDirectory(values.dszReceiveDir);
}

std::string collectFileList(const std::string& uploadPrefix, const Ask& ask) {
    // Without a prefix a single answer is the whole list, passed on as typed.
    if (uploadPrefix.empty()) return ask("File/Pathname(s)");

    // The first name is taken even when empty; from the second on, an empty
    // answer ends the questions.
    std::string fileList = uploadPrefix + ask("Filename1");
    // With prefix up/ and the answers a, b and an empty one, the list is "up/a up/b"; four names
    // are the limit.
    for (const char* prompt : {"Filename2", "Filename3", "Filename4"}) {
        std::string name = ask(prompt);
        if (name.empty()) break;
        fileList += " " + uploadPrefix + name;
    }
    return fileList;
}

// Clears the screen first, then supplies promptLine as the source of answers; collectFileList
// itself touches no console.
std::string askFileList(const Settings& settings) {
    clearScreen();
    return collectFileList(settings.uploadPrefix,
                           [](std::string_view prompt) { return promptLine(prompt); });
}
