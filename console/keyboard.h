// The keyboard: one key text a call, in the order typed.
#pragma once
#include "console/where.h"

#include <string>

// What paints the screen again when it was resized, or kestra was continued after a stop:
// the key polls call it before they look for a key.
void setRepaint(void (*paintAgain)());

// Never blocks: the next key text, or "" when none is waiting. Ctrl+Z typed at the terminal
// is no key: it stops kestra as SIGTSTP does. End of input ends the run
// with "Input past end of file", reported at `where`: the step that waited for the key.
std::string pollKey(Where where = Where::here());

// Blocks until a key may be waiting, or the screen must be painted again (poll(2)), so an
// idle menu costs nothing; takes the bytes that came.
void waitForKeyboard();

// Blocks until a key comes and returns it, or until the screen has been painted again
// (after a resize, or a stop and continue) and returns "". End of input ends the run with
// "Input past end of file", reported at `where`.
std::string readKeyOrRepaint(Where where = Where::here());

// Blocks until a key comes and returns it. End of input ends the run with
// "Input past end of file", reported at `where`.
std::string readKey(Where where = Where::here());

// Drops every key typed ahead.
void discardTypeAhead();

// Asks the terminal where the cursor stands (ESC [ 6 n). Keys that come before the
// reply stay queued, in order. `known` is false when no reply came within about
// 200 ms. Row and column count from 1.
struct CursorPosition {
    int row;
    int column;
    bool known;
};
CursorPosition askCursorPosition();

// A reply line that ended at a carriage return: a line feed right behind it
// belongs to the same line end and is dropped when it comes.
void dropLineFeedAfterReturn();
