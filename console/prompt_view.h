// Drawing a reply line on a terminal that wraps at its right edge. Pure: each
// step returns the bytes to write and keeps track of where the cursor stands.
//
// Places are counted in cells from the start of the row on which the prompt
// began, so a reply of several rows needs no absolute screen positions. The
// terminal is taken to wrap as xterm and the VT100 do: writing a row's last cell
// leaves the cursor on that cell until the next character comes.
#pragma once
#include "console/prompt.h"

#include <cstddef>
#include <string>

struct ReplyView {
    int width;          // columns of the terminal
    std::size_t start;  // the cell of the reply's first character
    std::size_t cursor; // the cell that the next character written goes to
    bool pendingWrap;   // the cursor still stands on the last cell of the row before
};

// After the prompt and "? " (`promptLength` cells) were written from column
// `promptColumn` (from 0).
ReplyView replyViewAfterPrompt(int width, int promptColumn, std::size_t promptLength);

// The bytes that turn the reply on the screen from `before` into `after` and put
// the cursor at `after.cursor`.
std::string redrawReply(ReplyView& view, const LineEdit& before, const LineEdit& after);

// To the cell behind the last character of a reply of `length` characters.
std::string moveBehindReply(ReplyView& view, std::size_t length);

// Enter: to the start of the line below the reply.
std::string leaveReply(ReplyView& view, std::size_t length);
