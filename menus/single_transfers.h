// The transfers of the single-file menu.
#pragma once
#include "menus/transfer.h"

namespace single {
// No fixed text stands between the port and the upload prefix, or between the prefix and the
// answer, so any space or backslash needed there has to come from the values themselves.
inline constexpr Transfer kJmodemSend{
    "JModem send", Speed::None, AskDir::None,
    false,         "Filename",  {fixed("jmodem s"), kPort, kUploadPrefix, kAnswer},
    Ending::Quiet};
// A receive puts its directory where the send has the upload prefix; the typed name follows it
// directly.
inline constexpr Transfer kJmodemReceive{
    "JModem receive",   Speed::None,
    AskDir::ReceiveDir, false,
    "Filename",         {fixed("jmodem r"), kPort, kReceiveDir, kAnswer},
    Ending::Quiet};
// The speed text follows the port with nothing between; the fixed piece after it brings its own
// spaces on both sides.
inline constexpr Transfer kSuperkSendSs{
    "SuperK send",
    Speed::Choose,
    AskDir::None,
    false,
    "Filename",
    {fixed("superk p"), kPort, kSpeedText, fixed(" m ss f "), kUploadPrefix, kAnswer},
    Ending::BeepsThenFinish};
// Differs from the next receive in its "rs" and in beeping before the finish.
inline constexpr Transfer kSuperkReceiveRs{
    "SuperK receive",
    Speed::Choose,
    AskDir::ReceiveDir,
    false,
    "Filename",
    {fixed("superk p"), kPort, kSpeedText, fixed(" m rs f "), kReceiveDir, kAnswer},
    Ending::BeepsThenFinish};
inline constexpr Transfer kSuperkReceiveRm{
    "SuperK receive",
    Speed::Choose,
    AskDir::ReceiveDir,
    false,
    "Filename",
    {fixed("superk p"), kPort, kSpeedText, fixed(" m rm f "), kReceiveDir, kAnswer},
    Ending::Finish};
inline constexpr Transfer kSuperkSendSm{
    "SuperK send",
    Speed::Choose,
    AskDir::None,
    false,
    "Filename",
    {fixed("superk p"), kPort, kSpeedText, fixed(" m sm f "), kUploadPrefix, kAnswer},
    Ending::Finish};
} // namespace single
