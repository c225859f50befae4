#pragma once
// A JModem send or receive carried out by the stand-in itself over the line's descriptor:
// the state machines of jmodem.h fed what the line brings and the time, their answers
// written back. The descriptor may be a serial line, a pty, a socket or a pipe's end: only
// read, write and poll are used on it.
#include <cstdint>
#include <string>

struct JmodemJob {
    bool send = false;
    std::string path;       // a send: the file; a receive: the file to make, which must not exist
    std::int64_t size = -1; // a send: the file's size, for the progress line
    bool progress = true;   // the progress line on standard error, once a second
    int reasonFd = -1;      // where a failure's reason is written, for the summary
};

// The job that the next runJmodem carries out (a protocol run in-process takes only the
// descriptor).
void setJmodemJob(const JmodemJob& job);

// Carries out the job over fd, saying what went wrong. Every failure, and SIGTERM, SIGHUP,
// SIGINT or SIGQUIT, ends with CAN bytes on the line. A receive that does not end whole
// leaves its file for the caller to remove. Returns 0 when the file went across whole,
// else 1 (128 + the signal when one ended it).
int runJmodem(int fd);
