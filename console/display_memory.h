// Display memory: the PC's colour text memory at segment 0xB800, page 0 the screen.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kDisplayBase = 0xB8000; // segment 0xB800
constexpr std::size_t kDisplaySize = 0x8000;    // 32 KiB of colour text memory
constexpr std::size_t kScreenColumns = 80, kScreenRows = 25;
constexpr std::size_t kPageBytes = kScreenColumns * kScreenRows * 2;

// The 32 KiB of display memory.
unsigned char* displayMemory();

// Every writer of display memory counts its change here: what was painted from it holds
// while the count stays the same.
void noteDisplayMemoryChange();
unsigned long displayMemoryChanges();
