// Writing to a descriptor, and copying one descriptor into another.
#pragma once
#include <csignal>
#include <string_view>

// Writes all of bytes to fd, resuming after partial writes and signals, and waiting for a
// descriptor in non-blocking mode to take more. False when a write fails otherwise.
// Async-signal-safe (write and poll only): a signal handler may write with it.
bool writeAll(int fd, std::string_view bytes);

enum class CopyResult { Done, ReadFailed, WriteFailed, Stopped };

// Copies what in holds, to its end, into out, a piece at a time; errno tells why a read or
// a write failed. When stop is given, a signal that sets it (and interrupts a read) ends
// the copy early with Stopped.
CopyResult copyDescriptor(int in, int out, const volatile std::sig_atomic_t* stop = nullptr);
