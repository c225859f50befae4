// A transfer as the menu tables describe it: the line speed it takes, what it
// asks, the pieces its command line is joined from, and how the run ends.
#pragma once
#include "core/settings.h"

#include <string>

// One piece of a command line: a fixed text or a value, joined with nothing between.
enum class Value {
    None,
    Fixed,
    Port,
    SpeedText,
    BimodemHead,
    ReceiveDir,
    DszReceiveDir,
    UploadPrefix,
    FileList,
    Answer
};

struct Piece {
    Value value;
    const char* text = ""; // for Value::Fixed
};

constexpr Piece fixed(const char* text) {
    return {Value::Fixed, text};
}
constexpr Piece kPort{Value::Port}, kSpeedText{Value::SpeedText}, kBimodemHead{Value::BimodemHead};
constexpr Piece kReceiveDir{Value::ReceiveDir}, kDszReceiveDir{Value::DszReceiveDir};
constexpr Piece kUploadPrefix{Value::UploadPrefix}, kFileList{Value::FileList};
constexpr Piece kAnswer{Value::Answer};

enum class Speed { None, Choose };
enum class AskDir { None, ReceiveDir, DszReceiveDir };
enum class Ending {
    Finish,          // finishRun
    Quiet,           // finishRunQuiet
    BeepsThenFinish, // three beeps of the entry's own, then finishRun
};
// The DSZ entries that run staged when stagedDsz is set.
enum class Staged { No, BatchCommon, ZmodemSend, Resume };

constexpr int kMaxPieces = 6;

struct Transfer {
    const char* name;
    Speed speed;
    AskDir askDir;
    bool askFileList;     // askFileList, for the sends that take fileList
    const char* question; // a prompt whose answer is the Answer piece, or nullptr
    Piece pieces[kMaxPieces];
    Ending ending;
    Staged staged = Staged::No;
};

// The texts a command line is built from.
struct LineValues {
    std::string speedText;
    std::string bimodemHead;
    std::string fileList;
    std::string answer;
};

// Pure: the pieces joined in order.
std::string buildCommandLine(const Transfer& transfer, const Settings& settings,
                             const LineValues& values);

// Runs one menu entry from its cleared screen to the end of the run.
[[noreturn]] void runTransfer(const Transfer& transfer, Settings& settings,
                              const std::string& menuKey);

// A menu table row: its key and the transfer it starts; nullptr is Escape's
// row, which ends the run without clearing the screen.
struct MenuRow {
    const char* key;
    const Transfer* transfer;
};

// Clears the screen, shows the menu's screen and runs the entry of the first
// row whose key equals the key typed.
[[noreturn]] void runMenu(const MenuRow* rows, std::size_t count, Settings& settings,
                          const char* imageFile, const char* textCommand);
