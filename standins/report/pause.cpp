/*
 * Decides at the end of a run whether to wait for a key, and does the waiting. endOfRun turns the
 * environment's text into a setting, weighs it against the run's result and calls waitForKey. Keys
 * are read from /dev/tty, so a redirected standard input does not matter, and the terminal's mode
 * is put back afterwards.
 */
#include "standins/report/pause.h"

#include "standins/report/message.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PauseSetting pauseSetting(const char* value) {
    if (value == nullptr || *value == '\0' || std::strcmp(value, "failure") == 0)
        return PauseSetting::Failure;
    if (std::strcmp(value, "always") == 0) return PauseSetting::Always;
    if (std::strcmp(value, "never") == 0) return PauseSetting::Never;
    return PauseSetting::Invalid;
}

bool pauseWanted(PauseSetting setting, bool runGood) {
    switch (setting) {
    case PauseSetting::Always: return true;
    case PauseSetting::Failure:
    case PauseSetting::Invalid: return !runGood;
    case PauseSetting::Never: return false;
    }
    return false;
}

void waitForKey() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    termios saved{};
    bool haveMode = tcgetattr(fd, &saved) == 0;
    if (haveMode) {
        termios raw = saved;
        // Without ICANON a key arrives without Enter. ISIG is left as it was, so Ctrl+C can still
        // raise its signal.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &raw);
        // Keys typed while the transfer ran are not the answer to this request.
        tcflush(fd, TCIFLUSH);
    }
    sayBlock("Press any key to go on ");
    // Any key, or a signal (Ctrl+C), ends the wait.
    char key[16];
    // One key may send several bytes, as an arrow key does; the buffer has room to take them in
    // the same read.
    ssize_t got = read(fd, key, sizeof key);
    (void)got;
    sayBlock("\n");
    if (haveMode) tcsetattr(fd, TCSANOW, &saved);
    close(fd);
}

void endOfRun(bool good, bool lineIsTerminal) {
    PauseSetting setting = pauseSetting(std::getenv("KESTRA_PAUSE"));
    if (setting == PauseSetting::Invalid)
        say("KESTRA_PAUSE is failure, always or never; taken as failure");
    if (!lineIsTerminal && pauseWanted(setting, good)) waitForKey();
}
