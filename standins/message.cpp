/*
 * Messages go straight to standard error, or into one string while holdMessages(true) is in force;
 * holdMessages(false) writes that string out in order and empties it. say keeps its text, without
 * the program's name, for lastSaid; sayBlock leaves that text as it was.
 */
#include "standins/message.h"

#include <unistd.h>

namespace {
const char* program = "standin";
std::string lastLine;
bool holding = false;
std::string held;

void writeAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        // A failed write drops the rest.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}
} // namespace

void setMessageProgram(const char* name) {
    program = name;
}

const char* messageProgram() {
    return program;
}

void say(const std::string& text) {
    lastLine = text;
    std::string line = std::string(program) + ": " + text + "\n";
    if (holding)
        held += line;
    else
        writeAll(line);
}

const std::string& lastSaid() {
    return lastLine;
}

void holdMessages(bool hold) {
    holding = hold;
    if (hold) return;
    writeAll(held);
    held.clear();
}

void sayBlock(const char* text) {
    if (holding)
        held += text;
    else
        writeAll(text);
}
