// A stand-in command interpreter for the tests. Appends to the file named by
// KESTRA_TEST_LOG one record: its arguments, then what it found of its signal state
// and of the environment, each item as "+" and its text ended by code 0, the record
// ended by one more code 0.
// With KESTRA_TEST_SIGNAL_PARENT set, it first sends SIGINT and SIGQUIT to its parent.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string disposition(int signal) {
    struct sigaction current;
    sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_DFL) return "default";
    return current.sa_handler == SIG_IGN ? "ignored" : "caught";
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("KESTRA_TEST_SIGNAL_PARENT") != nullptr) {
        kill(getppid(), SIGINT);
        kill(getppid(), SIGQUIT);
    }
    std::string record;
    auto item = [&](const std::string& text) { record += '+' + text + '\0'; };
    for (int i = 0; i < argc; ++i)
        item(argv[i]);
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    bool anyBlocked = false;
    for (int s = 1; s < NSIG; ++s)
        anyBlocked = anyBlocked || sigismember(&blocked, s) == 1;
    item("SIGINT " + disposition(SIGINT));
    item("SIGQUIT " + disposition(SIGQUIT));
    item(anyBlocked ? "mask blocked" : "mask empty");
    const char* mark = std::getenv("KESTRA_TEST_MARK");
    item(std::string("mark ") + (mark ? mark : ""));
    record += '\0';
    const char* log = std::getenv("KESTRA_TEST_LOG");
    if (log == nullptr) return 2;
    std::FILE* file = std::fopen(log, "ab");
    if (file == nullptr) return 2;
    std::fwrite(record.data(), 1, record.size(), file);
    std::fclose(file);
    return 7;
}
