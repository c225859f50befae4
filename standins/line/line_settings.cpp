/*
 * Hands the words of a port's settings variable to the stty program, run in a child process on the
 * line, and turns its exit status into a bool.
 */
#include "standins/line/line_settings.h"

#include "standins/line/port_device.h"
#include "standins/report/message.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

std::string lineSettingsVariable(int port) {
    return portVariable(port) + "_STTY";
}

bool applyLineSettings(int fd, int port) {
    std::string variable = lineSettingsVariable(port);
    const char* text = std::getenv(variable.c_str());
    if (text == nullptr) return true;
    std::vector<std::string> words{"stty"};
    std::istringstream split(text);
    for (std::string word; split >> word;)
        words.push_back(word);
    // Blanks alone would run stty without arguments, which changes nothing.
    if (words.size() == 1) return true;
    // These pointers lead into words, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        dup2(fd, STDIN_FILENO);
        execvp("stty", argv.data());
        std::fprintf(stderr, "cannot start stty: %s\n", std::strerror(errno));
        // _exit keeps the child from flushing output buffers copied from the parent; 127 leads to
        // the failure message below.
        _exit(127);
    }
    int status = 0;
    if (child < 0) {
        status = -1;
    } else {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    say(variable + " (\"" + text + "\") was not accepted by stty for port " + std::to_string(port));
    return false;
}
