// Real transfers from the menus: kestra with the real kcmd (COMSPEC unset) and the
// stand-ins of standins/ on PATH, over a socat pty pair with lrzsz, G-Kermit or a JModem
// peer at the far end. Every file that crosses the line is compared byte for byte.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(STANDIN_DIR) && defined(NOFLUSH_LIBRARY)

namespace {

const std::string kStandinDir = STANDIN_DIR;
constexpr Timeout kTransferTimeout{90'000};

std::string randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Starts argv in dir with stdin and stdout the tty (when given), stderr to errFile: the far
// end. Its lrzsz stands for a program at the other end of a UART, where tcdrain waits for its
// bytes to leave and the tcflush after it drops only stale input; on a pty tcdrain returns at
// once and the flush would drop kestra's reply, so here lrzsz's flushes do nothing (as in the
// stand-ins' line tests). kestra and the stand-ins run without the library.
pid_t start(const std::vector<std::string>& argv, const std::string& dir, const std::string& tty,
            const std::string& errFile) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    if (!tty.empty()) {
        int fd = open(tty.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) _exit(126);
        dup2(fd, 0);
        dup2(fd, 1);
    }
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (err >= 0) dup2(err, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("LD_PRELOAD", NOFLUSH_LIBRARY, 1);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// The exit status, or -1 when the process did not end in time (it is killed then).
int finish(pid_t pid, std::chrono::seconds timeout = std::chrono::seconds(90)) {
    auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// A socat pty pair: near is the serial port kestra's transfers use, far the peer's end.
// With deadAfter the line dies once that many bytes have come from the far end.
struct Line {
    std::string near, far;
    pid_t socat = -1;
    Line(const Scratch& dir, const std::string& name, long deadAfter = 0) {
        near = dir.file(name + "-near");
        far = dir.file(name + "-far");
        std::string farAddress = "pty,raw,echo=0,link=" + far;
        if (deadAfter > 0) farAddress += ",readbytes=" + std::to_string(deadAfter);
        socat = start({"socat", "pty,raw,echo=0,link=" + near, farAddress}, dir.path, "",
                      dir.file(name + "-socat.log"));
        for (int i = 0; i < 100 && !(std::filesystem::exists(near) && std::filesystem::exists(far));
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~Line() {
        kill(-socat, SIGKILL);
        waitpid(socat, nullptr, 0);
    }
    bool ready() const { return std::filesystem::exists(near) && std::filesystem::exists(far); }
};

// A protocol program at the far end of the line, in dir.
struct Peer {
    pid_t pid;
    Peer(const Line& line, const std::string& dir, const std::vector<std::string>& argv,
         const Scratch& scratch)
        : pid(start(argv, dir, line.far, scratch.file("peer.err"))) {}
    int wait() { return finish(pid); }
};

struct TransferDesk {
    Scratch dir;
    ParamDat params;
    std::string first, second; // the two files to move
    TransferDesk() {
        params.portNumber = "1";
        params.receiveDir = "in/";
        params.uploadDirFlag = "NO";
        params.uploadDir = "";
        params.dszReceiveDir = "dszin";
        params.dszPathFlag = "YES";
        params.homeDir = "..";
        params.dszStageDir = "stage";
        writeScreenRows(dir.file("TTYPE.BSV"), 160 * 2, {"MAIN-SCREEN"}, 0x1E);
        writeScreenRows(dir.file("single.bsv"), 160 * 2, {"SINGLE-SCREEN"}, 0x1E);
        writeScreenRows(dir.file("batch.bsv"), 160 * 2, {"BATCH-SCREEN"}, 0x1E);
        writeScreenRows(dir.file("rate.bsv"), 160 * 2, {"RATE-SCREEN"}, 0x1E);
        writeScreenRows(dir.file("recovr.bsv"), 160 * 2, {"RECOVERY-SCREEN"}, 0x1E);
        for (const char* sub : {"in", "dszin", "stage", "out", "farin", "farout"})
            std::filesystem::create_directory(dir.file(sub));
        first = randomBytes(300000, 1);
        second = randomBytes(70001, 2);
        for (const char* d : {"out", "farout"}) {
            writeFile(dir.file(std::string(d) + "/first.bin"), first);
            writeFile(dir.file(std::string(d) + "/second.bin"), second);
        }
    }
    TermOptions options(const Line& line, const char* stallSeconds = "30") {
        return options(line.near, stallSeconds);
    }
    TermOptions options(const std::string& port, const char* stallSeconds = "30") {
        writeParamDat(dir, params);
        TermOptions o = kestraOptions(dir);
        setEnv(o, "COMSPEC", std::nullopt);
        setEnv(o, "KESTRA_RECORD", std::nullopt);
        setEnv(o, "PATH", kStandinDir + ":/usr/bin:/bin");
        setEnv(o, "KESTRA_COM1", port);
        setEnv(o, "KESTRA_STALL_SECONDS", stallSeconds);
        return o;
    }
};

void type(Term& t, const std::string& waitFor, const std::string& keys) {
    ASSERT_TRUE(t.waitForText(waitFor)) << "waiting for " << waitFor << "\n" << t.describe();
    t.sendKeys(keys);
}

void expectFinished(Term& t) {
    ASSERT_TRUE(t.waitForExit(kTransferTimeout)) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 0) << t.describe();
    // A transfer that worked does not wait for a key.
    EXPECT_EQ(t.output().find("Press any key"), std::string::npos);
    EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
}

bool sameBytes(const std::string& path, const std::string& bytes) {
    return std::filesystem::exists(path) && readFile(path) == bytes;
}

} // namespace

// Each transfer the menus start: the far end's program, the keys, and what must arrive
// byte for byte (first.bin or second.bin of the test's two files).
TEST(Transfers, FromTheMenusOverASerialLine) {
    struct Arrival {
        const char* path;
        bool first;
    };
    struct Case {
        const char* name;
        bool send; // the near end sends: the peer receives into farin/
        std::vector<std::string> peer;
        std::vector<std::pair<std::string, std::string>> steps;
        std::vector<Arrival> arrivals;
    } cases[] = {
        {"batch ZMODEM send",
         true,
         {"rz", "-b"},
         {{"MAIN-SCREEN", "B"},
          {"BATCH-SCREEN", "9"},
          {"File/Pathname(s)? ", "out/first.bin out/second.bin\r"}},
         {{"farin/first.bin", true}, {"farin/second.bin", false}}},
        {"batch ZMODEM receive",
         false,
         {"sz", "-b", "first.bin", "second.bin"},
         {{"MAIN-SCREEN", "B"}, {"BATCH-SCREEN", "8"}},
         {{"dszin/first.bin", true}, {"dszin/second.bin", false}}},
        {"batch YMODEM send",
         true,
         {"rb", "-b"},
         {{"MAIN-SCREEN", "B"},
          {"BATCH-SCREEN", "D"},
          {"File/Pathname(s)? ", "out/first.bin out/second.bin\r"}},
         {{"farin/first.bin", true}, {"farin/second.bin", false}}},
        {"the YMODEM-G entry",
         false,
         {"sb", "-k", "first.bin", "second.bin"},
         {{"MAIN-SCREEN", "B"}, {"BATCH-SCREEN", "c"}},
         {{"dszin/first.bin", true}, {"dszin/second.bin", false}}},
        {"SuperK batch send",
         true,
         {"gkermit", "-P", "-i", "-r"},
         {{"MAIN-SCREEN", "B"},
          {"BATCH-SCREEN", "5"},
          {"RATE-SCREEN", "3"},
          {"File/Pathname(s)? ", "out/first.bin out/second.bin\r"}},
         {{"farin/first.bin", true}, {"farin/second.bin", false}}},
        // No free program speaks JModem: the far end is the tests' peer that behaves as
        // the original program.
        {"JModem send",
         true,
         {"python3", JMODEM_PEER, "receive", "first.bin", ""},
         {{"MAIN-SCREEN", "S"}, {"SINGLE-SCREEN", "b"}, {"Filename? ", "out/first.bin\r"}},
         {{"farin/first.bin", true}}},
        {"JModem receive",
         false,
         {"python3", JMODEM_PEER, "send", "second.bin", ""},
         {{"MAIN-SCREEN", "S"}, {"SINGLE-SCREEN", "a"}, {"Filename? ", "got.bin\r"}},
         {{"in/got.bin", false}}},
        {"SuperK single-file receive as a named file",
         false,
         {"gkermit", "-P", "-i", "-s", "second.bin"},
         {{"MAIN-SCREEN", "S"},
          {"SINGLE-SCREEN", "c"},
          {"RATE-SCREEN", "2"},
          {"Filename? ", "named.bin\r"}},
         {{"in/named.bin", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferDesk s;
        Line line(s.dir, c.send ? "send" : "receive");
        ASSERT_TRUE(line.ready());
        std::vector<std::string> peerArgs = c.peer;
        if (!peerArgs.empty() && peerArgs.back().empty()) peerArgs.back() = line.far; // the device
        Peer peer(line, s.dir.file(c.send ? "farin" : "farout"), peerArgs, s.dir);
        Term t(s.options(line));
        for (const auto& [waitFor, keys] : c.steps)
            type(t, waitFor, keys);
        expectFinished(t);
        EXPECT_EQ(peer.wait(), 0);
        for (const Arrival& arrival : c.arrivals)
            EXPECT_TRUE(sameBytes(s.dir.file(arrival.path), arrival.first ? s.first : s.second))
                << arrival.path;
    }
}

// A loopback port nobody listens on now.
int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// The port a TCP connection, as an emulated PC's COM port or a Wi-Fi modem is: kestra's
// menus over raw TCP calling out, and over telnet waiting for the call, with the far end's
// program behind socat or behind a peer that speaks telnet (0xFF doubled, commands among the
// data).
TEST(Transfers, FromTheMenusOverTcpAndTelnet) {
    struct Case {
        const char* name;
        const char* portForm; // KESTRA_COM1, %d the port
        bool send;
        std::vector<std::string> peer; // %d the port
        std::vector<std::pair<std::string, std::string>> steps;
        const char* arrival;
        bool first;
    } cases[] = {
        {"batch ZMODEM send over tcp:",
         "tcp:127.0.0.1:%d",
         true,
         {"socat", "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr", "SYSTEM:rz -b"},
         {{"MAIN-SCREEN", "B"}, {"BATCH-SCREEN", "9"}, {"File/Pathname(s)? ", "out/first.bin\r"}},
         "farin/first.bin",
         true},
        {"batch ZMODEM receive over telnet-listen:",
         "telnet-listen:127.0.0.1:%d",
         false,
         {"python3", TELNET_PEER, "call", "%d", "telnet.log", ".", "sz", "-b", "second.bin"},
         {{"MAIN-SCREEN", "B"}, {"BATCH-SCREEN", "8"}},
         "dszin/second.bin",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferDesk s;
        int port = freePort();
        ASSERT_NE(port, 0);
        auto withPort = [port](const std::string& text) {
            std::size_t at = text.find("%d");
            return at == std::string::npos
                       ? text
                       : text.substr(0, at) + std::to_string(port) + text.substr(at + 2);
        };
        std::vector<std::string> peerArgs;
        for (const std::string& arg : c.peer)
            peerArgs.push_back(withPort(arg));
        pid_t peer =
            start(peerArgs, s.dir.file(c.send ? "farin" : "farout"), "", s.dir.file("peer.err"));
        // socat listens before kestra calls; the telnet peer calls until it is answered.
        if (c.send) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Term t(s.options(withPort(c.portForm)));
        for (const auto& [waitFor, keys] : c.steps)
            type(t, waitFor, keys);
        expectFinished(t);
        EXPECT_EQ(finish(peer), 0) << readFile(s.dir.file("peer.err"));
        EXPECT_TRUE(sameBytes(s.dir.file(c.arrival), c.first ? s.first : s.second)) << c.arrival;
    }
}

// Staged: kestra copies dsz.com into the transfer directory, runs it there, deletes the
// copy and goes back to homeDir.
TEST(Transfers, StagedZmodemReceiveAndSend) {
    {
        TransferDesk s;
        // The run starts in run/; homeDir ".." holds dsz.com, the stage is ../stage.
        std::filesystem::create_directory(s.dir.file("run"));
        std::filesystem::copy_file(kStandinDir + "/dsz.com", s.dir.file("dsz.com"));
        for (const char* screen : {"TTYPE.BSV", "batch.bsv"})
            std::filesystem::copy_file(s.dir.file(screen),
                                       s.dir.file(std::string("run/") + screen));
        s.params.dszPathFlag = "NO";
        s.params.dszStageDir = "../stage";
        Line line(s.dir, "receive");
        ASSERT_TRUE(line.ready());
        Peer peer(line, s.dir.file("farout"), {"sz", "-b", "first.bin", "second.bin"}, s.dir);
        TermOptions options = s.options(line);
        std::filesystem::rename(s.dir.file("param.dat"), s.dir.file("run/param.dat"));
        options.directory = s.dir.file("run");
        Term t(options);
        type(t, "MAIN-SCREEN", "B");
        type(t, "BATCH-SCREEN", "8");
        expectFinished(t);
        EXPECT_EQ(peer.wait(), 0);
        EXPECT_TRUE(sameBytes(s.dir.file("stage/first.bin"), s.first));
        EXPECT_TRUE(sameBytes(s.dir.file("stage/second.bin"), s.second));
        EXPECT_FALSE(std::filesystem::exists(s.dir.file("stage/dsz.com")));
        EXPECT_TRUE(std::filesystem::exists(s.dir.file("dsz.com")));
    }
    {
        TransferDesk s;
        // The send copies dsz.com from the starting directory into out/; homeDir ".".
        std::filesystem::copy_file(kStandinDir + "/dsz.com", s.dir.file("dsz.com"));
        s.params.dszPathFlag = "NO";
        s.params.homeDir = s.dir.path;
        Line line(s.dir, "send");
        ASSERT_TRUE(line.ready());
        Peer peer(line, s.dir.file("farin"), {"rz", "-b"}, s.dir);
        Term t(s.options(line));
        type(t, "MAIN-SCREEN", "B");
        type(t, "BATCH-SCREEN", "9");
        type(t, "upload?? ", "out\r");
        type(t, "Filename(s)? ", "first.bin second.bin\r");
        expectFinished(t);
        EXPECT_EQ(peer.wait(), 0);
        EXPECT_TRUE(sameBytes(s.dir.file("farin/first.bin"), s.first));
        EXPECT_TRUE(sameBytes(s.dir.file("farin/second.bin"), s.second));
        EXPECT_FALSE(std::filesystem::exists(s.dir.file("out/dsz.com")));
    }
}

// A receive whose line dies halfway, then the recovery menu's DSZ resume over a line that
// would die before three quarters of the file could cross it again.
TEST(Transfers, ZmodemReceiveCutOffAndResumed) {
    TransferDesk s;
    long size = static_cast<long>(s.first.size());
    {
        Line line(s.dir, "cut", size / 2);
        ASSERT_TRUE(line.ready());
        Peer peer(line, s.dir.file("farout"), {"sz", "-b", "first.bin"}, s.dir);
        Term t(s.options(line, "5"));
        type(t, "MAIN-SCREEN", "B");
        type(t, "BATCH-SCREEN", "8");
        // The failed receive keeps its messages on the screen until a key.
        type(t, "Press any key", "x");
        ASSERT_TRUE(t.waitForExit(kTransferTimeout)) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 2) << t.describe();
        peer.wait();
    }
    std::string partial = readFile(s.dir.file("dszin/first.bin"));
    ASSERT_GT(partial.size(), 0u);
    ASSERT_LT(partial.size(), s.first.size());
    EXPECT_EQ(partial, s.first.substr(0, partial.size()));
    {
        Line line(s.dir, "resume", size * 3 / 4);
        ASSERT_TRUE(line.ready());
        Peer peer(line, s.dir.file("farout"), {"sz", "-b", "first.bin"}, s.dir);
        Term t(s.options(line));
        type(t, "MAIN-SCREEN", "F");
        type(t, "RECOVERY-SCREEN", "2");
        expectFinished(t);
        EXPECT_EQ(peer.wait(), 0);
    }
    EXPECT_TRUE(sameBytes(s.dir.file("dszin/first.bin"), s.first));
}

// A peer that sends a program of DSZ's name into the stage: it arrives as a plain file,
// so the next staged receive there runs the copy of DSZ, not the peer's program.
TEST(Transfers, APeersProgramInTheStageNeverRuns) {
    TransferDesk s;
    std::filesystem::create_directory(s.dir.file("run"));
    std::filesystem::copy_file(kStandinDir + "/dsz.com", s.dir.file("dsz.com"));
    for (const char* screen : {"TTYPE.BSV", "batch.bsv"})
        std::filesystem::copy_file(s.dir.file(screen), s.dir.file(std::string("run/") + screen));
    s.params.dszPathFlag = "NO";
    s.params.dszStageDir = "../stage";
    const std::string ran = s.dir.file("peer-ran");
    writeFile(s.dir.file("farout/dsz"), "#!/bin/sh\ntouch '" + ran + "'\n");
    chmod(s.dir.file("farout/dsz").c_str(), 04755);
    for (const std::vector<std::string>& sent :
         {std::vector<std::string>{"sz", "-b", "dsz", "first.bin"},
          std::vector<std::string>{"sz", "-b", "second.bin"}}) {
        SCOPED_TRACE(sent.back());
        Line line(s.dir, "receive-" + sent.back());
        ASSERT_TRUE(line.ready());
        Peer peer(line, s.dir.file("farout"), sent, s.dir);
        TermOptions options = s.options(line);
        std::filesystem::rename(s.dir.file("param.dat"), s.dir.file("run/param.dat"));
        options.directory = s.dir.file("run");
        Term t(options);
        type(t, "MAIN-SCREEN", "B");
        type(t, "BATCH-SCREEN", "8");
        expectFinished(t);
        EXPECT_EQ(peer.wait(), 0);
        struct stat st {};
        ASSERT_EQ(stat(s.dir.file("stage/dsz").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07111, 0u) << std::oct << st.st_mode;
        EXPECT_FALSE(std::filesystem::exists(s.dir.file("stage/dsz.com")));
    }
    EXPECT_TRUE(sameBytes(s.dir.file("stage/first.bin"), s.first));
    EXPECT_TRUE(sameBytes(s.dir.file("stage/second.bin"), s.second));
    EXPECT_FALSE(std::filesystem::exists(ran));
}

// A transfer that fails leaves what the stand-in said on the screen until a key is pressed;
// then the run ends as usual and kestra exits 2.
TEST(Transfers, AFailureStaysOnTheScreenUntilAKey) {
    struct Case {
        const char* name;
        bool missingPort;
        std::vector<std::pair<std::string, std::string>> steps;
        const char* message;
    } cases[] = {
        {"a file to send that is missing",
         false,
         {{"MAIN-SCREEN", "B"}, {"BATCH-SCREEN", "9"}, {"File/Pathname(s)? ", "nosuch.txt\r"}},
         "dsz: nosuch.txt: No such file or directory"},
        {"an unavailable protocol",
         false,
         {{"MAIN-SCREEN", "B"}, {"BATCH-SCREEN", "0"}},
         "lynx: the Lynx protocol is not available on this system"},
        {"a port that is refused",
         true,
         {{"MAIN-SCREEN", "B"}, {"BATCH-SCREEN", "8"}},
         "which does not exist (set KESTRA_COM1 to the serial device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferDesk s;
        Line line(s.dir, "line");
        ASSERT_TRUE(line.ready());
        TermOptions options = s.options(line);
        if (c.missingPort) setEnv(options, "KESTRA_COM1", s.dir.file("missing"));
        options.columns = 200; // the messages name scratch paths: one row each
        Term t(options);
        for (const auto& [waitFor, keys] : c.steps)
            type(t, waitFor, keys);
        ASSERT_TRUE(t.waitForText("Press any key")) << t.describe();
        EXPECT_TRUE(t.waitForText(c.message)) << t.describe();
        EXPECT_FALSE(t.waitForExit(Timeout{500})) << t.describe();
        EXPECT_NE(t.text().find(c.message), std::string::npos) << t.describe();
        t.sendKeys("x");
        ASSERT_TRUE(t.waitForExit(kTransferTimeout)) << t.describe();
        EXPECT_EQ(t.exitStatus().code, 2) << t.describe();
        EXPECT_TRUE(sameMode(t.modeBefore(), t.modeAfter()));
    }
}

// With kestra's input a pipe nobody waits for a key: the transfer programs are told so.
TEST(Transfers, AScriptedRunNeverWaits) {
    TransferDesk s;
    Line line(s.dir, "line");
    ASSERT_TRUE(line.ready());
    TermOptions options = s.options(line);
    options.argv = {"/bin/sh", "-c", "printf 'B9nosuch.txt\\r' | exec \"$0\"", kKestraPath};
    Term t(options);
    ASSERT_TRUE(t.waitForExit(kTransferTimeout)) << t.describe();
    EXPECT_EQ(t.exitStatus().code, 2) << t.describe();
    EXPECT_NE(t.output().find("nosuch.txt: No such file or directory"), std::string::npos)
        << t.describe();
    EXPECT_EQ(t.output().find("Press any key"), std::string::npos) << t.describe();
}

// Each file that crossed the line has its line in the transfer log: path and bytes.
TEST(Transfers, EachFileIsLogged) {
    TransferDesk s;
    Line line(s.dir, "line");
    ASSERT_TRUE(line.ready());
    Peer peer(line, s.dir.file("farout"), {"sz", "-b", "first.bin", "second.bin"}, s.dir);
    Term t(s.options(line));
    type(t, "MAIN-SCREEN", "B");
    type(t, "BATCH-SCREEN", "8");
    expectFinished(t);
    EXPECT_EQ(peer.wait(), 0);
    std::string log = readFile(s.dir.file("transfers.log"));
    for (const auto& [name, size] :
         {std::pair<std::string, std::size_t>{"first.bin", s.first.size()},
          {"second.bin", s.second.size()}}) {
        std::string entry = "\t" + std::filesystem::canonical(s.dir.file("dszin")).string() + "/" +
                            name + "\t" + std::to_string(size) + "\t";
        EXPECT_NE(log.find(entry), std::string::npos) << entry << "\n" << log;
    }
}

#endif
