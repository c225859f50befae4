/*
 * Checks how runCommand starts the interpreter named by COMSPEC, what it refuses, how keyboard
 * signals behave meanwhile, and when showScreen falls back on a command. The fixture points
 * COMSPEC at a test interpreter that writes its arguments and signal state to a log, and starts()
 * turns that log into one record per start. Calls that are expected to fail, or that change signal
 * handling, run through inChild. The log grows during a test, so an unchanged count of records
 * proves that nothing was started.
 */
#include "console/command.h"
#include "console/screen.h"

#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

using Items = std::vector<std::string>;

class RunCommand : public ScratchDirectory {
  protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        // A variable that is not set keeps an empty optional, which differs from one set to an
        // empty text. TearDown relies on this to choose between setenv and unsetenv.
        for (auto& [name, value] : saved_) {
            const char* now = std::getenv(name);
            if (now != nullptr) value = now;
        }
        log_ = path() + "/interpreter.log";
        setenv("COMSPEC", KESTRA_TEST_INTERPRETER, 1);
        setenv("KESTRA_TEST_LOG", log_.c_str(), 1);
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        ScratchDirectory::TearDown();
    }
    // Each start of the interpreter: its arguments and what it reported.
    std::vector<Items> starts() const {
        std::ifstream in(log_, std::ios::binary);
        // One record is open from the start, and the marker that ends a record opens the next. A
        // log that does not exist leaves just this one, so the result is empty.
        std::vector<Items> records(1);
        std::string item;
        // Items end in a zero byte, and an empty item closes the record. Other items carry one
        // leading character, removed here, so that an empty argument can be told from the closing
        // marker.
        while (std::getline(in, item, '\0')) {
            if (item.empty())
                records.emplace_back();
            else
                records.back().push_back(item.substr(1));
        }
        // Drops the record opened after the last marker, together with the items of a record that
        // was never closed.
        records.pop_back();
        return records;
    }

  private:
    // KESTRA_TEST_MARK is not set by SetUp but by a test, and is listed so that it gets restored
    // too.
    std::pair<const char*, std::optional<std::string>> saved_[3] = {
        {"COMSPEC", {}}, {"KESTRA_TEST_LOG", {}}, {"KESTRA_TEST_MARK", {}}};
    std::string log_;
};

// What the interpreter must report after its three arguments, as items 3 to 5 of a record.
const std::string kState[] = {"SIGINT default", "SIGQUIT default", "mask empty"};

} // namespace

// The text has to arrive as one argument after /C, with quotes, $HOME, backquotes and wildcards
// unchanged, so no shell may expand it on the way. An empty text still starts the interpreter and
// arrives as an empty argument.
TEST_F(RunCommand, StartsTheInterpreterWithExactlyTheText) {
    setenv("KESTRA_TEST_MARK", "inherited", 1);
    const std::string texts[] = {
        "TYPE TTYPE.BSV",
        "dsz port 1 sz \"a b.txt\" c;d | e $HOME `x` *.* 'q' \\ > out",
        "",
        "  leading and trailing blanks  ",
    };
    for (const std::string& text : texts)
        runCommand(text);
    std::vector<Items> seen = starts();
    ASSERT_EQ(seen.size(), std::size(texts));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        Items expected = {KESTRA_TEST_INTERPRETER, "/C", texts[i]};
        expected.insert(expected.end(), std::begin(kState), std::end(kState));
        expected.push_back("mark inherited");
        EXPECT_EQ(seen[i], expected);
    }
}

TEST_F(RunCommand, TakesAtMost124Bytes) {
    std::string limit = "x \"q\";|$";
    // Pads the eight characters above with y up to the limit, so the longest accepted text also
    // contains quotes and shell characters.
    limit.resize(kCommandLimit, 'y');
    runCommand(limit);
    std::vector<Items> seen = starts();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].at(2), limit);

    const auto here = Where::here();
    expectFailure(inChild([&] { runCommand(limit + "z", here); }), Failure::IllegalFunctionCall,
                  here);
    EXPECT_EQ(starts().size(), 1u) << "nothing started for 125 bytes";
}

TEST_F(RunCommand, InterpreterThatCannotStart) {
    writeFile("not-executable", "#!/bin/sh\n", 0644);
    ASSERT_EQ(mkdir("directory", 0755), 0);
    const auto here = Where::here();
    // In turn: no such file, a file without execute permission, a directory, and a bare name that
    // does not exist.
    for (std::string comspec : {path() + "/missing", path() + "/not-executable",
                                path() + "/directory", std::string("missing-relative")}) {
        setenv("COMSPEC", comspec.c_str(), 1);
        expectFailure(inChild([&] { runCommand("cls", here); }), Failure::IllegalFunctionCall,
                      here);
    }
}

TEST_F(RunCommand, KeyboardSignalsReachTheChildNotThisProgram) {
    setenv("KESTRA_TEST_SIGNAL_PARENT", "1", 1);
    // Static, so that the lambdas can use it without a capture; a signal handler must be a plain
    // function pointer, which a capturing lambda can't become.
    static volatile sig_atomic_t caught = 0;
    ChildOutcome outcome = inChild([] {
        struct sigaction handler {};
        handler.sa_handler = [](int) { caught = 1; };
        sigaction(SIGINT, &handler, nullptr);
        // With the default action, a SIGQUIT that got through would end this child, and the exit
        // status would not be 0.
        signal(SIGQUIT, SIG_DFL);
        sigset_t blocked;
        sigemptyset(&blocked);
        // SIGTERM is blocked here so that the interpreter's "mask empty" shows that it did not
        // inherit this mask.
        sigaddset(&blocked, SIGTERM);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        runCommand("transfer");
        // Both signals came while they were ignored; the handler is back afterwards.
        if (caught) _exit(4);
        // raise returns after the handler has run, so caught is 1 here if the handler was
        // restored. A signal still ignored leaves it 0 and gives status 5.
        raise(SIGINT);
        _exit(caught ? 0 : 5);
    });
    unsetenv("KESTRA_TEST_SIGNAL_PARENT");
    EXPECT_EQ(outcome.exitStatus, 0);
    std::vector<Items> seen = starts();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(Items(seen[0].begin() + 3, seen[0].begin() + 6),
              Items(std::begin(kState), std::end(kState)));
}

TEST_F(RunCommand, InterpreterPathPrefersComspec) {
    setenv("COMSPEC", "/opt/dos/command", 1);
    EXPECT_EQ(interpreterPath(), "/opt/dos/command");
    // An empty COMSPEC counts as one that is not set.
    for (bool empty : {true, false}) {
        if (empty)
            setenv("COMSPEC", "", 1);
        else
            unsetenv("COMSPEC");
        std::string chosen = interpreterPath();
        // Stops before the subtraction below, which would wrap around for a shorter path.
        ASSERT_GE(chosen.size(), 5u);
        EXPECT_EQ(chosen.substr(chosen.size() - 5), "/kcmd");
    }
}

TEST_F(RunCommand, ShowScreenRunsTheTextCommandOnlyForStyleOne) {
    showScreen("missing.bsv", "TYPE MISSING.BSV", "1");
    std::vector<Items> seen = starts();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].at(2), "TYPE MISSING.BSV");

    const auto here = Where::here();
    // The style is compared as text, not as a number: "01" and "1 " do not count as "1", and the
    // missing file is then a failure.
    for (const char* style : {"", "01", "1 ", " 1", "2"}) {
        expectFailure(inChild([&] { showScreen("missing.bsv", "TYPE MISSING.BSV", style, here); }),
                      Failure::FileNotFound, here);
    }
    EXPECT_EQ(starts().size(), 1u);
}
