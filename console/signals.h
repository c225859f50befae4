// kestra's signal handlers: a signal that ends the run passes on to the running child,
// runs the cleanups and puts the terminal back; a stop (SIGTSTP) puts the terminal back
// while stopped and asks for the screen again on continuing, as a resize does.
#pragma once
#include <sys/types.h>

// The start: only the fault signals' handlers are set; every other handled signal is held
// back (blocked) until finishSignalHandlers.
void startSignalHandlers();
// Sets the held-back handlers and unblocks their signals; one that came meanwhile is handled
// now. Does nothing unless the start held some back. Called once the first screen is out.
void finishSignalHandlers();

// The child that runs while kestra waits for it (0: none). A signal that ends kestra
// meanwhile is passed on to it and it is waited for, briefly, before kestra ends.
void setRunningChild(pid_t child);

// Stops kestra as SIGTSTP does (Ctrl+Z read as a key while the terminal is raw).
void stopAsSignalled();

// A descriptor that becomes readable when the screen must be painted again (the
// window was resized, or kestra was continued after a stop); -1 before the start.
int repaintDescriptor();
// True once after each such event.
bool takeRepaintRequest();
// The window's size as last asked: good until a SIGWINCH or a SIGCONT says it is not.
bool windowSizeKnown();
void setWindowSizeKnown(bool known);

// From now on the screen is left as shown (a failure report on it is no part of display
// memory): raw mode is still entered again after a stop, but nothing is painted, until
// paintScreensAgain.
void keepScreenAsShown();
// Screens are painted again after all (with a repaint of the caller's, setRepaint).
void paintScreensAgain();
