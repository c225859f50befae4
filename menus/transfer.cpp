/*
 * Takes a menu from its screen to the end of the run. runMenu shows the screen and passes the
 * chosen row to runTransfer, which gathers the values its command needs, has buildCommandLine join
 * them, runs the line and leaves through endRun. A row with a staged form goes to runStaged
 * instead when the settings ask for it. The settings are only read: answers live in a LineValues
 * made for the one run.
 */
#include "menus/transfer.h"

#include "console/command.h"
#include "console/display.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "core/finish.h"
#include "menus/line_speed.h"
#include "menus/menu_keys.h"
#include "menus/prompts.h"
#include "menus/staged_dsz.h"

// Fills only what the settings know; speedText, bimodemHead, fileList and answer stay empty until
// they are asked for.
LineValues lineValuesFrom(const Settings& settings) {
    LineValues values;
    values.port = settings.portNumber;
    values.receiveDir = settings.receiveDir;
    values.dszReceiveDir = settings.dszReceiveDir;
    values.uploadPrefix = settings.uploadPrefix;
    return values;
}

// Pieces are joined in order with nothing added between them, so spaces must be in the fixed texts
// or the values. A value that was never filled in adds nothing.
std::string buildCommandLine(const Command& command, const LineValues& values) {
    std::string line;
    for (int i = 0; i < command.count; ++i) {
        const Piece& piece = command.pieces[i];
        switch (piece.value) {
        case Value::Fixed: line += command.fixedText(piece); break;
        case Value::Port: line += values.port; break;
        case Value::SpeedText: line += values.speedText; break;
        case Value::BimodemHead: line += values.bimodemHead; break;
        case Value::ReceiveDir: line += values.receiveDir; break;
        case Value::DszReceiveDir: line += values.dszReceiveDir; break;
        case Value::UploadPrefix: line += values.uploadPrefix; break;
        case Value::FileList: line += values.fileList; break;
        case Value::Answer: line += values.answer; break;
        }
    }
    return line;
}

namespace {
// The cases have no break because the finishing calls end the program.
[[noreturn]] void endRun(Ending ending) {
    switch (ending) {
    case Ending::Finish: finishRun();
    case Ending::Quiet: finishRunQuiet();
    case Ending::BeepsThenFinish: beepThrice(); finishRun();
    }
    finishRun();
}

// The two staged calls don't return, so neither falls into the next case.
[[noreturn]] void runStaged(const Staged& staged, const Settings& settings) {
    switch (staged.kind) {
    case StagedKind::Receive: stagedReceive(settings, staged.command, staged.copyName);
    case StagedKind::Send: stagedSend(settings, staged.command, lineValuesFrom(settings));
    case StagedKind::None: break;
    }
    finishStagedRun();
}
} // namespace

void runTransfer(const Transfer& transfer, const Settings& settings) {
    const Command& command = transfer.command;
    // The Escape row has an empty command and leaves here, before the screen is cleared.
    if (command.empty()) endRun(transfer.ending);
    clearScreen();
    if (transfer.staged.kind != StagedKind::None && settings.stagedDsz)
        runStaged(transfer.staged, settings);

    // The questions come in a fixed order: speed, directory, file names, then the row's own
    // question.
    LineValues values = lineValuesFrom(settings);
    if (command.takes(Value::SpeedText) || command.takes(Value::BimodemHead)) {
        int speed = chooseSpeed(settings);
        values.speedText = speedTextFor(speed);
        values.bimodemHead = bimodemHeadFor(speed);
    }
    if (command.takes(Value::ReceiveDir)) askReceiveDir(values);
    if (command.takes(Value::DszReceiveDir)) askDszReceiveDir(values);
    if (command.takes(Value::FileList)) values.fileList = askFileList(settings);
    if (!transfer.question.empty()) values.answer = promptLine(transfer.question);

    runTransferCommand(buildCommandLine(command, values));
    endRun(transfer.ending);
}

void runMenu(const TransferMenu& menu, const Settings& settings) {
    clearScreen();
    showScreen(menu.imageFile, menu.textCommand, settings.screenStyle);
    runTransfer(chooseRow(menu.rows), settings);
}
