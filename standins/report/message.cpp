/*
 * Writes each message to standard error at once or, while holding is set, gathers it in held, so
 * that say and sayBlock keep their order. holdMessages(false) writes out what was gathered. Only
 * say updates lastLine, held back or not.
 */
#include "standins/report/message.h"

#include "posix/io.h"

#include <unistd.h>

namespace {
const char* program = "standin";
std::string lastLine;
bool holding = false;
std::string held;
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
        writeAll(STDERR_FILENO, line);
}

const std::string& lastSaid() {
    return lastLine;
}

void holdMessages(bool hold) {
    holding = hold;
    if (hold) return;
    writeAll(STDERR_FILENO, held);
    held.clear();
}

void sayBlock(const char* text) {
    if (holding)
        held += text;
    else
        writeAll(STDERR_FILENO, text);
}
