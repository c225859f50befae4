// The recovery menu: an interrupted receive resumed with Lynx or DSZ.
#pragma once
#include "menus/transfer.h"

namespace recovery {
// clang-format off
inline constexpr Transfer kRows[] = {
//   keys    name           command                                  question ending          staged (when stagedDsz is set)
    {"1",    "Lynx resume", "lynx r /{port} /r /s {receiveDir}",     {},      Ending::Finish, {}},
    {"2",    "DSZ resume",  "dsz port {port} rz -r {dszReceiveDir}", {},      Ending::Finish, {StagedKind::Receive, "dsz port {port} rz -r", "dsz.com"}},
    {"\x1b", "Quit",        {},                                      {},      Ending::Finish, {}},
};
// clang-format on
static_assert(rowsAreSound(kRows));
} // namespace recovery

inline constexpr TransferMenu kRecoveryMenu{"recovr.bsv", "type recovr.bsv", recovery::kRows};
