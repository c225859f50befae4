// Writing to a descriptor.
#pragma once
#include <string_view>

// Writes all of bytes to fd, resuming after partial writes and signals, and waiting for a
// descriptor in non-blocking mode to take more. False when a write fails otherwise.
bool writeAll(int fd, std::string_view bytes);
