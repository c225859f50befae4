// The terminal: raw mode on the way in, the mode found at start on every way out.
// startTerminal saves the mode once; stopTerminal restores it and is safe to call
// twice, from an atexit hook and from the fatal-signal handlers alike.
#pragma once
#include <string_view>

void startTerminal();
void stopTerminal();

// Around a child process: the mode found at start while it runs, raw again after.
void suspendTerminal();
void resumeTerminal();

// Keyboard and screen are the console (not redirected).
bool consoleInteractive();

// Standard input is a terminal (raw mode applies, keys are decoded with timeouts).
bool keyboardIsTerminal();

// All of the bytes to standard output, retrying on EINTR and short writes; bytes held
// back by holdOut go first, in the same write.
void writeOut(std::string_view bytes);

// Keeps bytes back for the next writeOut, so that a cleared screen and what is painted on
// it reach the terminal in one write. flushOut writes them now; it runs before every key
// wait, before a child is started and at the stop.
void holdOut(std::string_view bytes);
void flushOut();

struct TerminalSize {
    int columns;
    int rows;
};
// The terminal's size; 80x25 when it can't be asked.
TerminalSize terminalSize();
