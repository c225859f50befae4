// writeAll on a descriptor that cannot take everything at once.
#include "posix/io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// A non-blocking pipe fills long before a megabyte is written: the writer waits for the
// reader instead of giving up, as a terminal left non-blocking by another program needs.
TEST(WriteAll, WaitsForANonBlockingDescriptorToTakeMore) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    std::string bytes;
    for (int i = 0; bytes.size() < (1u << 20); ++i)
        bytes += std::to_string(i) + ' ';

    pid_t reader = fork();
    if (reader == 0) {
        close(ends[1]);
        std::string got;
        char buffer[4096];
        for (;;) {
            usleep(200); // slower than the writer
            ssize_t n = read(ends[0], buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        _exit(got == bytes ? 0 : 1);
    }
    close(ends[0]);
    EXPECT_TRUE(writeAll(ends[1], bytes));
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader got other bytes";
}

TEST(WriteAll, FalseWhenNobodyReads) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(writeAll(ends[1], "x"));
    signal(SIGPIPE, SIG_DFL);
    close(ends[1]);
}
