#include "console/terminal_mode.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {
// Written by the start, read by the signal handlers: plain data only.
termios savedMode;
termios rawMode;
volatile std::sig_atomic_t haveSavedMode = 0;
volatile std::sig_atomic_t state = static_cast<std::sig_atomic_t>(ModeState::Off);

void setMode(const termios& mode, bool drain) {
    while (tcsetattr(STDIN_FILENO, drain ? TCSADRAIN : TCSANOW, &mode) != 0 && errno == EINTR) {
    }
}

// Raw input: every key arrives as its bytes, at once, unechoed; Ctrl+C and Ctrl+Z
// are bytes, Enter is 13. Raw output too: the program writes "\r\n" for a line break
// and places the cursor itself, and without output processing the terminal driver
// passes a screen on as it stands instead of looking at every byte of it.
termios makeRaw(termios mode) {
    mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_oflag &= ~OPOST;
    mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

void setState(ModeState next) {
    state = static_cast<std::sig_atomic_t>(next);
}

// The one place that puts the saved mode back on the terminal.
void restoreSavedMode(bool drain) {
    if (haveSavedMode) setMode(savedMode, drain);
}

void setRawMode(bool drain) {
    if (haveSavedMode) setMode(rawMode, drain);
}
} // namespace

void enterRawMode() {
    if (!haveSavedMode && tcgetattr(STDIN_FILENO, &savedMode) == 0) { // fails unless a terminal
        rawMode = makeRaw(savedMode);
        haveSavedMode = 1;
    }
    setState(ModeState::Raw); // first: a signal from here on puts the saved mode back
    // Keys typed before the start stay queued: no flush.
    setRawMode(false);
}

void leaveRawMode(bool drain) {
    if (modeState() == ModeState::Off) return;
    setState(ModeState::Off);
    restoreSavedMode(drain);
}

void suspendRawMode() {
    if (modeState() == ModeState::Off) return;
    setState(ModeState::Suspended);
    restoreSavedMode(true);
}

void resumeRawMode() {
    if (modeState() == ModeState::Off) return;
    setState(ModeState::Raw);
    setRawMode(true);
}

bool pauseRawMode() {
    if (modeState() != ModeState::Raw) return false;
    restoreSavedMode(false);
    return true;
}

void continueRawMode() {
    if (modeState() == ModeState::Raw) setRawMode(false);
}

ModeState modeState() {
    return static_cast<ModeState>(static_cast<int>(state));
}
