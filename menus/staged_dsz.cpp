#include "menus/staged_dsz.h"

#include "console/command.h"
#include "console/display.h"
#include "console/files.h"
#include "console/prompt.h"
#include "core/finish.h"
#include "menus/staged_copy.h"

// A transfer directory that already holds a dsz.com (DSZ's own, a user's, one left
// there) gets no copy, and nothing is deleted there afterwards: only the file that
// this run's copy made is.

void stagedReceive(const Settings& settings, const Command& command, std::string_view copyName) {
    copyDszForStage(settings.homeDir + "\\dsz.com", settings.dszStageDir, copyName,
                    "copy " + settings.homeDir + "\\dsz.com " + settings.dszStageDir);
    changeDir(settings.dszStageDir);
    runTransferCommand(buildCommandLine(command, lineValuesFrom(settings)));
    deleteDszCopy();
    changeDir(settings.homeDir);
    finishStagedRun();
}

void stagedSend(const Settings& settings, const Command& command, LineValues values) {
    clearScreen();
    std::string sendDir = promptLine("What is the pathname for the files you wish to upload?");
    // The copy comes from the starting directory.
    copyDszForStage("dsz.com", sendDir, "dsz.com", "copy dsz.com " + sendDir);
    changeDir(sendDir);
    values.fileList = promptLine("Filename(s)");
    runTransferCommand(buildCommandLine(command, values));
    deleteDszCopy();
    changeDir(settings.homeDir);
    finishStagedRun();
}
