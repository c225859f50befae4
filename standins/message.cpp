#include "standins/message.h"

#include <unistd.h>

namespace {
const char* program = "standin";

void writeAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}
} // namespace

void setMessageProgram(const char* name) {
    program = name;
}

void say(const std::string& text) {
    writeAll(std::string(program) + ": " + text + "\n");
}

void sayBlock(const char* text) {
    writeAll(text);
}
