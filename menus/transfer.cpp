#include "menus/transfer.h"

#include "console/command.h"
#include "console/display.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "core/finish.h"
#include "menus/line_speed.h"
#include "menus/menus.h"
#include "menus/prompts.h"
#include "menus/staged_dsz.h"

std::string buildCommandLine(const Transfer& transfer, const Settings& settings,
                             const LineValues& values) {
    std::string line;
    for (const Piece& piece : transfer.pieces) {
        switch (piece.value) {
        case Value::None: return line;
        case Value::Fixed: line += piece.text; break;
        case Value::Port: line += settings.portNumber; break;
        case Value::SpeedText: line += values.speedText; break;
        case Value::BimodemHead: line += values.bimodemHead; break;
        case Value::ReceiveDir: line += settings.receiveDir; break;
        case Value::DszReceiveDir: line += settings.dszReceiveDir; break;
        case Value::UploadPrefix: line += settings.uploadPrefix; break;
        case Value::FileList: line += values.fileList; break;
        case Value::Answer: line += values.answer; break;
        }
    }
    return line;
}

namespace {
[[noreturn]] void runStaged(Staged staged, const Settings& settings, const std::string& menuKey) {
    switch (staged) {
    case Staged::BatchCommon: stagedBatchEntry(settings, menuKey);
    case Staged::ZmodemSend: stagedSend(settings, " sz ");
    case Staged::Resume: stagedReceive(settings, " rz -r", "dsz.com");
    case Staged::No: break;
    }
    finishStagedRun();
}
} // namespace

void runTransfer(const Transfer& transfer, Settings& settings, const std::string& menuKey) {
    clearScreen();
    if (transfer.staged != Staged::No && settings.stagedDsz)
        runStaged(transfer.staged, settings, menuKey);

    LineValues values;
    if (transfer.speed == Speed::Choose) {
        int speed = chooseSpeed(settings);
        values.speedText = speedTextFor(speed);
        values.bimodemHead = bimodemHeadFor(speed);
    }
    switch (transfer.askDir) {
    case AskDir::None: break;
    case AskDir::ReceiveDir: askReceiveDir(settings); break;
    case AskDir::DszReceiveDir: askDszReceiveDir(settings); break;
    }
    if (transfer.askFileList) values.fileList = askFileList(settings);
    if (transfer.question) values.answer = promptLine(transfer.question);

    runTransferCommand(buildCommandLine(transfer, settings, values));

    switch (transfer.ending) {
    case Ending::Finish: finishRun();
    case Ending::Quiet: finishRunQuiet();
    case Ending::BeepsThenFinish: beepThrice(); finishRun();
    }
    finishRun();
}

void runMenu(const MenuRow* rows, std::size_t count, Settings& settings, const char* imageFile,
             const char* textCommand) {
    clearScreen();
    showScreen(imageFile, textCommand, settings.screenStyle);
    for (;;) {
        std::string key = nextMenuKey();
        for (std::size_t i = 0; i < count; ++i) {
            if (key != rows[i].key) continue;
            if (!rows[i].transfer) finishRun();
            runTransfer(*rows[i].transfer, settings, key);
        }
    }
}
