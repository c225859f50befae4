// The terminal: raw mode on the way in, the mode found at start on every way out.
// startTerminal saves the mode once; stopTerminal restores it, with the default
// rendition and a visible cursor, and is safe to call twice, from an atexit hook and
// from the signal handlers alike.
#pragma once
#include <string>
#include <string_view>
#include <sys/types.h>

void startTerminal();
void stopTerminal();

// Around a child process: the mode found at start while it runs, raw again after.
// suspendTerminal also leaves the default rendition, so the child writes in the
// terminal's own colours; resumeTerminal shows the cursor again.
void suspendTerminal();
void resumeTerminal();

// The child that runs while kestra waits for it (0: none). A signal that ends kestra
// meanwhile is passed on to it and it is waited for, briefly, before kestra ends.
void setRunningChild(pid_t child);

// Keyboard and screen are the console (not redirected).
bool consoleInteractive();

// Standard input is a terminal (raw mode applies, keys are decoded with timeouts).
bool keyboardIsTerminal();

// All of the bytes to standard output, retrying on EINTR and short writes; bytes held
// back by holdOut go first, in the same write. Once a write has failed (a closed pipe:
// the screen is gone), later bytes are dropped.
void writeOut(std::string_view bytes);
// The same for a text that is no longer needed: when it has room, the held bytes are put
// in front of it there, so a screen and the clear it is painted on take one buffer.
void writeOutTaking(std::string&& bytes);

// Keeps bytes back for the next writeOut, so that a cleared screen and what is painted on
// it reach the terminal in one write. flushOut writes them now; it runs before every key
// wait, before a child is started and at the stop.
void holdOut(std::string_view bytes);
void flushOut();

// A clear of the whole screen made in `rendition`, held back as holdOut does. When
// nothing but colour changes follows it before the stop, it is the last clear of the
// run and is made in the terminal's default rendition instead.
void holdClear(std::string_view rendition);
// A colour change, held back; it keeps a held clear the last one.
void holdRendition(std::string_view rendition);

struct TerminalSize {
    int columns;
    int rows;
};
// The terminal's size; 80x25 when it can't be asked. Once the terminal is started it is
// asked again only after a SIGWINCH, a SIGCONT or a child's run.
TerminalSize terminalSize();

// A descriptor that becomes readable when the screen must be painted again (the
// window was resized, or kestra was continued after a stop); -1 before the start.
int repaintDescriptor();
// True once after each such event.
bool takeRepaintRequest();
// From now on the screen is left as shown (a failure report on it is no part of display
// memory): raw mode is still entered again after a stop, but nothing is painted.
void keepScreenAsShown();
