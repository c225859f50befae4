// -h, --help and --version of kestra and kcmd, as a user types them at a shell: the answer
// on standard output and status 0, before anything else (no settings read, no terminal
// mode changed); any other option refused with status 2; every other argument of kestra
// ignored.
#include "fixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the program wrote, with the terminal's CR LF line ends back to LF.
std::string textOf(const Term& t) {
    std::string text;
    for (char c : t.output())
        if (c != '\r') text += c;
    return text;
}

struct OptionCase {
    std::string name;
    std::vector<std::string> arguments; // after the program
    bool kcmd;
    std::vector<std::string> expected; // parts of the answer
};

// "NAME MAJOR.MINOR.PATCH" as the first line.
bool startsWithVersionLine(const std::string& text, const std::string& name) {
    std::string line = text.substr(0, text.find('\n'));
    if (!line.starts_with(name + " ") || text.find('\n') == std::string::npos) return false;
    std::string version = line.substr(name.size() + 1);
    int dots = 0;
    for (std::size_t i = 0; i < version.size(); ++i) {
        bool digit = version[i] >= '0' && version[i] <= '9';
        bool dot = version[i] == '.' && i > 0 && version[i - 1] != '.' && i + 1 < version.size();
        if (!digit && !dot) return false;
        dots += dot;
    }
    return dots == 2;
}

TEST(StandardOptions, AnsweredWithStatusZeroBeforeAnythingElse) {
    const std::vector<std::string> kestraHelp = {"Usage: kestra", "param.dat",  "TTYPE.BSV",
                                                 "single.bsv",    "batch.bsv",  "rate.bsv",
                                                 "recovr.bsv",    "man kestra", "--version"};
    const std::vector<std::string> kcmdHelp = {"Usage: kcmd /C COMMAND-LINE", "TYPE", "PATH",
                                               "man kcmd", "--version"};
    const std::vector<std::string> license = {"the kestra authors", "MIT"};
    const std::vector<OptionCase> cases = {
        {"kestra --help", {"--help"}, false, kestraHelp},
        {"kestra --version", {"--version"}, false, {"kestra "}},
        {"kestra -h", {"-h"}, false, kestraHelp},
        {"an ignored argument before --help", {"x", "--help"}, false, kestraHelp},
        {"the first of the two wins", {"--version", "--help"}, false, {"kestra "}},
        {"kcmd --help", {"--help"}, true, kcmdHelp},
        {"kcmd -h", {"-h"}, true, kcmdHelp},
        {"kcmd --version", {"--version"}, true, {"kcmd "}},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir; // no param.dat, no screens: reading them would fail the run
        TermOptions options = kestraOptions(dir);
        options.argv = {c.kcmd ? kKcmdPath : kKestraPath};
        options.argv.insert(options.argv.end(), c.arguments.begin(), c.arguments.end());
        Term t(options);
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 0) << textOf(t);
        std::string text = textOf(t);
        for (const std::string& part : c.expected)
            EXPECT_NE(text.find(part), std::string::npos) << part << " missing in:\n" << text;
        if (c.expected.size() == 1) {
            EXPECT_TRUE(startsWithVersionLine(text, c.kcmd ? "kcmd" : "kestra")) << text;
            for (const std::string& part : license)
                EXPECT_NE(text.find(part), std::string::npos) << part << " missing in:\n" << text;
        }
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << "the screen was touched:\n" << text;
        EXPECT_TRUE(t.events().empty()) << t.describe();
        EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
        EXPECT_TRUE(recordedCommands(dir).empty());
    }
}

// An option neither program knows: one line naming it, the usage, status 2, and nothing
// else happens (no settings read, no screen, no terminal mode changed).
TEST(StandardOptions, AnUnknownOptionIsRefused) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool kcmd;
        const char* usage;
    } cases[] = {
        {"kestra --bogus", {"--bogus"}, false, "Usage: kestra [-h | --help | --version]"},
        {"kestra -x before --help", {"-x", "--help"}, false, "Usage: kestra"},
        {"kestra --help=x", {"--help=x"}, false, "Usage: kestra"},
        {"kcmd -x", {"-x"}, true, "Usage: kcmd /C COMMAND-LINE"},
        {"kcmd --bogus before /C", {"--bogus", "/C", "TYPE x"}, true, "Usage: kcmd /C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        writeParamDat(dir, ParamDat{});
        TermOptions options = kestraOptions(dir);
        options.argv = {c.kcmd ? kKcmdPath : kKestraPath};
        options.argv.insert(options.argv.end(), c.arguments.begin(), c.arguments.end());
        Term t(options);
        ASSERT_TRUE(t.waitForExit()) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 2) << textOf(t);
        const std::string text = textOf(t);
        const std::string program = c.kcmd ? "kcmd" : "kestra";
        EXPECT_EQ(text.rfind(program + ": unknown option: " + c.arguments[0] + "\n", 0), 0u)
            << text;
        EXPECT_NE(text.find(std::string("\n") + c.usage), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << "the screen was touched:\n" << text;
        EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
        EXPECT_TRUE(recordedCommands(dir).empty());
    }
}

TEST(StandardOptions, KestraIgnoresEveryOtherArgument) {
    Scratch dir;
    writeParamDat(dir, ParamDat{});
    writeScreenRows(dir.file("TTYPE.BSV"), 160 * 3 + 20, {"ARGUMENTS IGNORED"}, 0x1E);
    TermOptions options = kestraOptions(dir);
    // "--" ends the options: a --help or -x after it is an ordinary, ignored argument; so is "-".
    options.argv.insert(options.argv.end(), {"/C", "-", "param.dat", "--", "--help", "-x"});
    Term t(options);
    ASSERT_TRUE(t.waitForText("ARGUMENTS IGNORED")) << t.describe();
    ASSERT_TRUE(t.waitForRawMode());
    t.sendKeys("\x1b");
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 0);
    EXPECT_EQ(t.events(), (std::vector<Event>{Bell, Bell, Bell, Cmd("cls")}));
}

TEST(StandardOptions, KcmdTakesOptionsOnlyBeforeTheSwitch) {
    Scratch dir;
    TermOptions options = kestraOptions(dir);
    options.argv = {kKcmdPath, "/C", "--help"};
    Term t(options);
    ASSERT_TRUE(t.waitForExit()) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 127); // "--help" is the command line: no such program
    EXPECT_NE(textOf(t).find("--help"), std::string::npos) << textOf(t);
    EXPECT_EQ(textOf(t).find("Usage"), std::string::npos) << textOf(t);
}

// An answer that could not be written is no success: status 1 and a line on standard error.
TEST(StandardOptions, AnswerLostToAFullDiskFails) {
    for (const std::string& program : {kKestraPath, kKcmdPath}) {
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(program + " " + option);
            int err[2];
            ASSERT_EQ(pipe(err), 0);
            pid_t child = fork();
            if (child == 0) {
                int full = open("/dev/full", O_WRONLY);
                if (full < 0) _exit(99);
                dup2(full, STDOUT_FILENO);
                dup2(err[1], STDERR_FILENO);
                execl(program.c_str(), program.c_str(), option, static_cast<char*>(nullptr));
                _exit(98);
            }
            close(err[1]);
            std::string report;
            char buffer[512];
            for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
                report.append(buffer, static_cast<std::size_t>(n));
            close(err[0]);
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_NE(report.find("write error"), std::string::npos) << report;
        }
    }
}

} // namespace
