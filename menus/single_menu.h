// The single-file menu: JModem and SuperK, one file each.
#pragma once
#include "menus/transfer.h"

namespace single {
// clang-format off
inline constexpr Transfer kRows[] = {
//   keys    name              command                                                    question    ending                   staged
    {"Bb",   "JModem send",    "jmodem s{port}{uploadPrefix}{answer}",                    "Filename", Ending::Quiet,           {}},
    {"Aa",   "JModem receive", "jmodem r{port}{receiveDir}{answer}",                      "Filename", Ending::Quiet,           {}},
    {"Dd",   "SuperK send",    "superk p{port}{speedText} m ss f {uploadPrefix}{answer}", "Filename", Ending::BeepsThenFinish, {}},
    {"Cc",   "SuperK receive", "superk p{port}{speedText} m rs f {receiveDir}{answer}",   "Filename", Ending::BeepsThenFinish, {}},
    {"Ee",   "SuperK receive", "superk p{port}{speedText} m rm f {receiveDir}{answer}",   "Filename", Ending::Finish,          {}},
    {"Ff",   "SuperK send",    "superk p{port}{speedText} m sm f {uploadPrefix}{answer}", "Filename", Ending::Finish,          {}},
    {"\x1b", "Quit",           {},                                                        {},         Ending::Finish,          {}},
};
// clang-format on
static_assert(rowsAreSound(kRows));
} // namespace single

// What a row asks is read off its placeholders. "superk p{port}{speedText} m rs f
// {receiveDir}{answer}" makes runTransfer ask for the speed, then for a directory if the settings
// leave it empty, then for "Filename"; the JModem rows have no {speedText} and skip the first
// question. The rows are held as a span over single::kRows, so that array has to outlive the menu,
// which its static storage guarantees.
inline constexpr TransferMenu kSingleMenu{"single.bsv", "TYPE SINGLE.BSV", single::kRows};
