#include "standins/message.h"

#include "posix/io.h"

#include <unistd.h>

namespace {
const char* program = "standin";
} // namespace

void setMessageProgram(const char* name) {
    program = name;
}

void say(const std::string& text) {
    writeAll(STDERR_FILENO, std::string(program) + ": " + text + "\n");
}

void sayBlock(const char* text) {
    writeAll(STDERR_FILENO, text);
}
