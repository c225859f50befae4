// The terminal's input and output mode: the mode found at the start, saved once, and the
// raw mode made from it. Plain data and async-signal-safe procedures only, so that the
// signal handlers and the normal ways in and out share them.
#pragma once

// What the terminal is left with besides its mode: the default rendition and a visible
// cursor.
constexpr char kLeaveTerminal[] = "\x1b[0m\x1b[?25h";

// Where kestra has the terminal.
enum class ModeState {
    Off,       // before the start and after the stop: the mode found at start
    Raw,       // kestra reads keys raw and places the cursor itself
    Suspended, // a child process runs with the mode found at start
};

// Saves the mode found at start the first time (standard input a terminal); then raw.
void enterRawMode();
// The mode found at start, from Raw and Suspended alike (what a child changed undone); Off
// afterwards. `drain`: once what was written has reached the terminal.
void leaveRawMode(bool drain);
// Raw to Suspended and back: the mode found at start while a child runs, raw again after.
void suspendRawMode();
void resumeRawMode();
// Around a stop by a signal: the mode found at start while stopped and raw again on
// continuing, when kestra has the terminal raw (a child's terminal is left as it is).
bool pauseRawMode();
void continueRawMode();

ModeState modeState();
