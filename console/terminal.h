// The terminal: raw mode on the way in, the mode found at start on every way out.
// startTerminal and stopTerminal, suspendTerminal and resumeTerminal are mirror images;
// stopTerminal is safe to call twice, from the stops and from an atexit hook alike. The
// signal handlers put the terminal back on their own ways out (console/signals.h).
#pragma once
#include "console/output.h"

// Saves the mode found at start once, sets the signal handlers (the most of them held back
// until the first screen is out) and enters raw mode.
void startTerminal();
// Writes what is held back, then the default rendition and a visible cursor, and puts the
// mode found at start back.
void stopTerminal();

// Around a child process: the mode found at start while it runs, raw again after.
// suspendTerminal also leaves the default rendition, so the child writes in the
// terminal's own colours; resumeTerminal shows the cursor again.
void suspendTerminal();
void resumeTerminal();

// Keyboard and screen are the console (not redirected).
bool consoleInteractive();

// Standard input is a terminal (raw mode applies, keys are decoded with timeouts).
bool keyboardIsTerminal();

struct TerminalSize {
    int columns;
    int rows;
};
// The terminal's size; 80x25 when it can't be asked. Once the terminal is started it is
// asked again only after a SIGWINCH, a SIGCONT or a child's run. Once the terminal is started it is
// asked again only after a SIGWINCH, a SIGCONT or a child's run.
TerminalSize terminalSize();
