#include "menus/staged_dsz.h"

#include "console/command.h"
#include "console/display.h"
#include "console/files.h"
#include "console/prompt.h"
#include "core/finish.h"

// When the transfer directory is the very directory DSZ is copied from, or the one
// that holds DSZ, there is no copy to delete: deleting "dsz.com" there would delete
// DSZ itself, so it is kept. Directories are compared as directories (device and
// inode), not by name.

void stagedReceive(const Settings& settings, const char* options, const char* copyName) {
    bool stageHoldsDsz = sameDirectory(settings.homeDir, settings.dszStageDir);
    runCommand("copy " + settings.homeDir + "\\dsz.com " + settings.dszStageDir);
    changeDir(settings.dszStageDir);
    runCommand("dsz port " + settings.portNumber + options);
    if (!stageHoldsDsz) deleteFiles(copyName);
    changeDir(settings.homeDir);
    finishStagedRun();
}

void stagedSend(const Settings& settings, const char* options) {
    clearScreen();
    std::string sendDir = promptLine("What is the pathname for the files you wish to upload?");
    // The copy comes from the starting directory; DSZ's own file lives in homeDir.
    bool sendDirHoldsDsz = sameDirectory(".", sendDir) || sameDirectory(settings.homeDir, sendDir);
    runCommand("copy dsz.com " + sendDir);
    changeDir(sendDir);
    std::string names = promptLine("Filename(s)");
    runCommand("dsz port " + settings.portNumber + options + names);
    if (!sendDirHoldsDsz) deleteFiles("dsz.com");
    changeDir(settings.homeDir);
    finishStagedRun();
}
