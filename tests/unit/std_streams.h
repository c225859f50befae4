// Standard input from a pipe and standard output into a file, for tests of the
// console operations as they run when kestra's streams are redirected.
#pragma once
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

class StdStreams : public ::testing::Test {
  protected:
    void SetUp() override {
        savedIn = dup(STDIN_FILENO);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        writeEnd = fds[1];
        discardTypeAhead();
    }
    void TearDown() override {
        discardTypeAhead();
        close(writeEnd);
        dup2(savedIn, STDIN_FILENO);
        close(savedIn);
    }

    // Bytes that arrive on standard input; the pipe stays open after them.
    void type(const std::string& bytes) {
        ASSERT_EQ(write(writeEnd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What `action` writes to standard output.
    template <typename Action> std::string output(Action action) {
        std::fflush(stdout);
        char name[] = "/tmp/kestra-out-XXXXXX";
        int file = mkstemp(name);
        unlink(name);
        int savedOut = dup(STDOUT_FILENO);
        dup2(file, STDOUT_FILENO);
        action();
        dup2(savedOut, STDOUT_FILENO);
        close(savedOut);
        std::string bytes;
        char chunk[4096];
        ssize_t n;
        lseek(file, 0, SEEK_SET);
        while ((n = read(file, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, static_cast<std::size_t>(n));
        close(file);
        return bytes;
    }

  private:
    int savedIn = -1;
    int writeEnd = -1;
};
