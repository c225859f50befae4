// dsz.com, superk and kcmd read a DOS name the same way: for each name of one table, the
// files that "dsz port 1 sz NAME" hands to sz and "superk p1 m ss f NAME" to kermit are the
// files that kcmd's "COPY NAME DIR" copies, and all are the ones the table expects. The sz
// and kermit found on PATH here only record their arguments; each fixture file holds its
// own path, so a copy tells where it came from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef KCMD_PATH
#error "KCMD_PATH must name the kcmd binary"
#endif
#if !defined(DSZ_PATH) || !defined(SUPERK_PATH)
#error "DSZ_PATH and SUPERK_PATH must name the dsz.com and superk stand-ins"
#endif

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs program with arguments in directory, the given variables added to the
// environment, the standard streams to /dev/null; its exit status.
int run(const std::string& program, const std::vector<std::string>& arguments,
        const fs::path& directory, const std::vector<std::pair<std::string, std::string>>& env) {
    pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int none = open("/dev/null", O_RDWR);
        if (none < 0 || chdir(directory.c_str()) != 0) _exit(99);
        dup2(none, STDIN_FILENO);
        dup2(none, STDOUT_FILENO);
        dup2(none, STDERR_FILENO);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        execv(program.c_str(), argv.data());
        _exit(98);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

class NamesAgree : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "names_agree_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        work = root / "work";
        fs::create_directories(work / "sub");
        fs::create_directories(work / "dir.txt");
        fs::create_directories(root / "bin");
        for (const char* name : {"sub/f.dat", "sub/g.txt", "sub/.h.dat", "DSZ", "dsz.com",
                                 "Notes.TXT", "a.txt", ".hidden"})
            writeFile(work / name, name);
        for (const char* program : {"sz", "kermit"}) {
            writeFile(root / "bin" / program,
                      "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >\"$ARGUMENTS_LOG\"\n");
            fs::permissions(root / "bin" / program, fs::perms(0755));
        }

        // The line: a pseudo-terminal, kept open on this side for the whole test.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        line = ptsname(master);
    }
    void TearDown() override {
        if (master >= 0) close(master);
        fs::remove_all(root);
    }

    // What a stand-in gives its protocol program to send, named by the arguments after
    // `before` and the skip arguments that follow it: the fixture paths of those files.
    std::set<std::string> sentBy(const std::string& standin, const std::vector<std::string>& words,
                                 const std::string& before, int skip = 0) {
        fs::path log = root / "arguments.log";
        fs::remove(log);
        int status = run(standin, words, work,
                         {{"KESTRA_COM1", line},
                          {"PATH", (root / "bin").string()},
                          {"ARGUMENTS_LOG", log.string()},
                          // the transfer log stays here, not in the user's state directory
                          {"KESTRA_LOG", (root / "transfers.log").string()},
                          {"XDG_STATE_HOME", (root / "state").string()}});
        std::set<std::string> sent;
        std::istringstream arguments(readFile(log));
        int toSkip = -1; // the marker not seen yet
        for (std::string argument; std::getline(arguments, argument);) {
            if (toSkip == 0) {
                sent.insert(readFile(work / argument));
            } else if (toSkip > 0) {
                --toSkip;
            } else if (argument == before) {
                toSkip = skip;
            }
        }
        EXPECT_EQ(status == 0, !sent.empty()) << standin << " exit status " << status;
        return sent;
    }

    // What "COPY name out\" copies, by the paths the copies hold.
    std::set<std::string> copiedByKcmd(const std::string& name) {
        fs::path out = root / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        int status = run(KCMD_PATH, {"/C", "COPY " + name + " " + out.string() + "\\"}, work, {});
        std::set<std::string> copied;
        for (const fs::directory_entry& entry : fs::directory_iterator(out))
            copied.insert(readFile(entry.path()));
        EXPECT_EQ(status == 0, !copied.empty()) << "kcmd exit status " << status;
        return copied;
    }

    fs::path root, work;
    int master = -1;
    std::string line;
};

TEST_F(NamesAgree, StandInsAndKcmdFindTheSameFiles) {
    struct Case {
        const char* name;
        std::set<std::string> files;
    } cases[] = {
        {"sub/f.dat", {"sub/f.dat"}},
        {"SUB\\F.DAT", {"sub/f.dat"}},
        {"Sub\\*.DAT", {"sub/f.dat"}},
        {"sub\\?.*", {"sub/f.dat", "sub/g.txt"}},
        {"A.TXT", {"a.txt"}},
        {"dsz", {"DSZ"}},
        {"DSZ.*", {"DSZ", "dsz.com"}},
        {"*.txt", {"Notes.TXT", "a.txt"}}, // not the directory dir.txt
        {"?.TXT", {"a.txt"}},
        {"*", {"DSZ", "dsz.com", "Notes.TXT", "a.txt"}},
        {"*.*", {"DSZ", "dsz.com", "Notes.TXT", "a.txt"}},
        // Hidden names: found by their own name, never by a wildcard.
        {".hidden", {".hidden"}},
        {"SUB\\.H.DAT", {"sub/.h.dat"}},
        {"sub\\*.dat", {"sub/f.dat"}},
        {"missing.txt", {}},
        {"nodir\\*.*", {}},
        {"*.zip", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sentBy(DSZ_PATH, {"port", "1", "sz", c.name}, "--"), c.files);
        // C-Kermit is given its line (the stand-in's pty), then the files.
        EXPECT_EQ(sentBy(SUPERK_PATH, {"p1", "m", "ss", "f", c.name}, "=", 1), c.files);
        EXPECT_EQ(copiedByKcmd(c.name), c.files);
    }
}

} // namespace
