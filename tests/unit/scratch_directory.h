// Test support for the console services that touch files and processes: a scratch
// directory to work in, and a forked child for the operations that end the run.
#pragma once
#include "console/failure.h"
#include "console/where.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Every test starts in a fresh empty directory, which is removed afterwards.
class ScratchDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        char buffer[PATH_MAX];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        previous_ = buffer;
        std::string pattern = std::filesystem::temp_directory_path() / "kestra-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
        ASSERT_EQ(chdir(path_.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(previous_.c_str()), 0);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string previous_, path_;
};

inline void writeFile(const std::string& name, std::string_view bytes, mode_t mode = 0644) {
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    ASSERT_EQ(chmod(name.c_str(), mode), 0);
}

inline bool exists(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
}

struct ChildOutcome {
    int exitStatus; // -1 when the child did not exit normally
    std::string out;
};

// Runs `body` in a forked child with standard input from /dev/null and standard output
// collected; the child exits 0 when `body` returns. A child still running after the
// alarm is killed, so an operation that hangs fails its test instead of the whole run.
inline ChildOutcome inChild(const std::function<void()>& body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {-1, "pipe failed"};
    fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        alarm(30);
        int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        body();
        fflush(stdout);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) != 0) {
        if (n > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The failure stop ended the child with this failure, named for the step at `where`.
inline void expectFailure(const ChildOutcome& outcome, Failure failure, const Where& where) {
    EXPECT_EQ(outcome.exitStatus, kExitFailure);
    EXPECT_NE(outcome.out.find(failureReport(failure, where)), std::string::npos)
        << "output: " << outcome.out;
}

// For a test of denied access: a child running as root gives up its privileges. False
// when it can't, and file permissions would not apply.
inline bool subjectToPermissions() {
    if (geteuid() != 0) return true;
    return setgid(65534) == 0 && setuid(65534) == 0 && geteuid() != 0;
}

constexpr int kSkipped = 77;
