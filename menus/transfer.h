// A transfer menu as a table, one row an entry: its keys, what it runs and how the
// run ends. What an entry asks follows from its command: the line speed for
// {speedText} or {bimodemHead}, "Pathname" for an empty {receiveDir} or
// {dszReceiveDir}, the names to send for {fileList}, and its question for {answer}.
#pragma once
#include "core/settings.h"
#include "menus/command_line.h"
#include "menus/row_text.h"

#include <span>
#include <string_view>

enum class Ending {
    Finish,          // finishRun
    Quiet,           // finishRunQuiet
    BeepsThenFinish, // three beeps of the entry's own, then finishRun
};

// How a DSZ entry runs instead when stagedDsz is set: DSZ copied into the directory
// of the transfer and run there with `command`, which names no directory ({fileList}
// for a send: the names asked for there); a receive deletes `copyName` after.
enum class StagedKind { None, Receive, Send };
struct Staged {
    StagedKind kind = StagedKind::None;
    Command command = {};
    Text<12> copyName = {}; // a DOS name
};

struct Transfer {
    Text<2> keys; // each character a key: "Aa" for both letter cases
    Text<23> name;
    Command command;   // empty: the row ends the run at once (Escape)
    Text<15> question; // the prompt whose reply is {answer}; empty for none
    Ending ending;
    Staged staged;
};

struct TransferMenu {
    // Lengths known when compiled: no strlen, which the C library binds at its first call,
    // between a key and its screen.
    std::string_view imageFile;
    std::string_view textCommand; // shows the screen when screenStyle is "1"
    std::span<const Transfer> rows;
};

// Whether the rows hold together: a question exactly where the command takes its
// answer, a staged form only for commands and with a command of its own, and no key in
// two rows.
constexpr bool rowsAreSound(std::span<const Transfer> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Transfer& row = rows[i];
        if (row.question.empty() == row.command.takes(Value::Answer)) return false;
        if (row.command.empty() && row.staged.kind != StagedKind::None) return false;
        if (row.staged.command.empty() != (row.staged.kind == StagedKind::None)) return false;
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            for (char key : std::string_view(row.keys))
                if (std::string_view(rows[j].keys).find(key) != std::string_view::npos)
                    return false;
    }
    return true;
}

// Runs one menu entry from the menu's screen to the end of the run.
[[noreturn]] void runTransfer(const Transfer& transfer, const Settings& settings);

// Clears the screen, shows the menu's screen and runs the entry of the key typed.
[[noreturn]] void runMenu(const TransferMenu& menu, const Settings& settings);
