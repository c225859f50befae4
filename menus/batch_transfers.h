// The transfers of the batch menu.
#pragma once
#include "menus/transfer.h"

namespace batch {
// The pieces are joined with nothing between, so blanks and slashes must be in the fixed texts:
// port 2 and directory in give "lynx r /2 /s in". The AskDir value has to name the same directory
// that the pieces use, here kReceiveDir.
inline constexpr Transfer kLynxReceive{
    "Lynx receive", Speed::None, AskDir::ReceiveDir,
    false,          nullptr,     {fixed("lynx r "), fixed("/"), kPort, fixed(" /s "), kReceiveDir},
    Ending::Finish};
// The flag is true in the transfers whose pieces hold kFileList, and false in the others; keep the
// two together.
inline constexpr Transfer kLynxSend{
    "Lynx send",   Speed::None, AskDir::None,
    true,          nullptr,     {fixed("lynx s /"), kPort, fixed(" /s "), kFileList},
    Ending::Finish};
// Speed::Choose goes with kBimodemHead, whose text depends on the speed: at 9600, with port 2 and
// directory in, the line is "bimodem /b9600 /l2 /din".
inline constexpr Transfer kBimodemReceive{
    "BiModem receive",
    Speed::Choose,
    AskDir::ReceiveDir,
    false,
    nullptr,
    {kBimodemHead, fixed(" /l"), kPort, fixed(" /d"), kReceiveDir},
    Ending::BeepsThenFinish};
// Takes its names from the question "Filename(s)" through kAnswer, not from a file list, which is
// why the flag is false although this is a send.
inline constexpr Transfer kBimodemSend{
    "BiModem send",         Speed::Choose,
    AskDir::None,           false,
    "Filename(s)",          {kBimodemHead, fixed(" /l"), kPort, fixed(" /u"), kAnswer},
    Ending::BeepsThenFinish};
// kSpeedText follows kPort directly because it starts with its own blank; the same holds for the
// other superk lines.
inline constexpr Transfer kSuperkReceiveRsb{
    "SuperK receive",
    Speed::Choose,
    AskDir::ReceiveDir,
    false,
    nullptr,
    {fixed("superk p"), kPort, kSpeedText, fixed(" m rsb f "), kReceiveDir},
    Ending::BeepsThenFinish};
inline constexpr Transfer kSuperkSendSsb{
    "SuperK send",
    Speed::Choose,
    AskDir::None,
    true,
    nullptr,
    {fixed("superk p"), kPort, kSpeedText, fixed(" m ssb f "), kFileList},
    Ending::BeepsThenFinish};
inline constexpr Transfer kSuperkReceiveRjb{
    "SuperK receive",
    Speed::Choose,
    AskDir::ReceiveDir,
    false,
    nullptr,
    {fixed("superk p"), kPort, kSpeedText, fixed(" m rjb f "), kReceiveDir},
    Ending::BeepsThenFinish};
inline constexpr Transfer kSuperkSendSjb{
    "SuperK send",
    Speed::Choose,
    AskDir::None,
    true,
    nullptr,
    {fixed("superk p"), kPort, kSpeedText, fixed(" m sjb f "), kFileList},
    Ending::BeepsThenFinish};
// Uses the dsz directory in both places, AskDir::DszReceiveDir and kDszReceiveDir; a change to one
// needs the other.
inline constexpr Transfer kDszZmodemReceive{
    "DSZ ZMODEM receive",
    Speed::None,
    AskDir::DszReceiveDir,
    false,
    nullptr,
    {fixed("dsz port "), kPort, fixed(" rz "), kDszReceiveDir},
    Ending::Finish,
    Staged::BatchCommon};
// Staged as ZmodemSend, where the other dsz transfers here are BatchCommon.
inline constexpr Transfer kDszZmodemSend{
    "DSZ ZMODEM send", Speed::None,
    AskDir::None,      true,
    nullptr,           {fixed("dsz port "), kPort, fixed(" sz "), kFileList},
    Ending::Finish,    Staged::ZmodemSend};
// Ending::Quiet is shared with the CModem send alone.
inline constexpr Transfer kCmodemReceive{
    "CModem receive",
    Speed::None,
    AskDir::ReceiveDir,
    false,
    nullptr,
    {fixed("cmodem /port="), kPort, fixed(" /rx "), kReceiveDir},
    Ending::Quiet};
inline constexpr Transfer kCmodemSend{
    "CModem send", Speed::None, AskDir::None,
    true,          nullptr,     {fixed("cmodem /port="), kPort, fixed(" /tx "), kFileList},
    Ending::Quiet};
inline constexpr Transfer kDszYmodemGReceive{
    "DSZ YMODEM-G receive",
    Speed::None,
    AskDir::DszReceiveDir,
    false,
    nullptr,
    {fixed("dsz port "), kPort, fixed(" rb -g "), kDszReceiveDir},
    Ending::Finish,
    Staged::BatchCommon};
inline constexpr Transfer kDszYmodemSend{
    "DSZ YMODEM send", Speed::None,
    AskDir::None,      true,
    nullptr,           {fixed("dsz port "), kPort, fixed(" sb "), kFileList},
    Ending::Finish,    Staged::BatchCommon};
// Unlike the rsb and rjb transfers, this one and its smb counterpart end with Finish, without
// BeepsThenFinish.
inline constexpr Transfer kSuperkReceiveRmb{
    "SuperK receive",
    Speed::Choose,
    AskDir::ReceiveDir,
    false,
    nullptr,
    {fixed("superk p"), kPort, kSpeedText, fixed(" m rmb f "), kReceiveDir},
    Ending::Finish};
inline constexpr Transfer kSuperkSendSmb{
    "SuperK send", Speed::Choose,
    AskDir::None,  true,
    nullptr,       {fixed("superk p"), kPort, kSpeedText, fixed(" m smb f "), kFileList},
    Ending::Finish};
} // namespace batch
