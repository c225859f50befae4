// The batch menu: several files in one go with Lynx, BiModem, SuperK, DSZ or CModem.
#pragma once
#include "menus/transfer.h"

namespace batch {
// clang-format off
inline constexpr Transfer kRows[] = {
//   keys    name                    command                                           question       ending                   staged (when stagedDsz is set)
    {"0",    "Lynx receive",         "lynx r /{port} /s {receiveDir}",                 {},            Ending::Finish,          {}},
    {"1",    "Lynx send",            "lynx s /{port} /s {fileList}",                   {},            Ending::Finish,          {}},
    {"2",    "BiModem receive",      "{bimodemHead} /l{port} /d{receiveDir}",          {},            Ending::BeepsThenFinish, {}},
    {"3",    "BiModem send",         "{bimodemHead} /l{port} /u{answer}",              "Filename(s)", Ending::BeepsThenFinish, {}},
    {"4",    "SuperK receive",       "superk p{port}{speedText} m rsb f {receiveDir}", {},            Ending::BeepsThenFinish, {}},
    {"5",    "SuperK send",          "superk p{port}{speedText} m ssb f {fileList}",   {},            Ending::BeepsThenFinish, {}},
    {"6",    "SuperK receive",       "superk p{port}{speedText} m rjb f {receiveDir}", {},            Ending::BeepsThenFinish, {}},
    {"7",    "SuperK send",          "superk p{port}{speedText} m sjb f {fileList}",   {},            Ending::BeepsThenFinish, {}},
    {"8",    "DSZ ZMODEM receive",   "dsz port {port} rz {dszReceiveDir}",             {},            Ending::Finish,          {StagedKind::Receive, "dsz port {port} rz", "DSZ.COM"}},
    {"9",    "DSZ ZMODEM send",      "dsz port {port} sz {fileList}",                  {},            Ending::Finish,          {StagedKind::Send, "dsz port {port} sz {fileList}"}},
    {"Aa",   "CModem receive",       "cmodem /port={port} /rx {receiveDir}",           {},            Ending::Quiet,           {}},
    {"Bb",   "CModem send",          "cmodem /port={port} /tx {fileList}",             {},            Ending::Quiet,           {}},
    {"Cc",   "DSZ YMODEM-G receive", "dsz port {port} rb -g {dszReceiveDir}",          {},            Ending::Finish,          {StagedKind::Receive, "dsz port {port} rb -g", "dsz.com"}},
    {"Dd",   "DSZ YMODEM send",      "dsz port {port} sb {fileList}",                  {},            Ending::Finish,          {StagedKind::Send, "dsz port {port} sb {fileList}"}},
    {"Ee",   "SuperK receive",       "superk p{port}{speedText} m rmb f {receiveDir}", {},            Ending::Finish,          {}},
    {"Ff",   "SuperK send",          "superk p{port}{speedText} m smb f {fileList}",   {},            Ending::Finish,          {}},
    {"\x1b", "Quit",                 {},                                               {},            Ending::Finish,          {}},
};
// clang-format on
static_assert(rowsAreSound(kRows));
} // namespace batch

// Joins the screen's two texts to the rows above, in the form chooseSpeed uses for "rate.bsv". In
// a row's keys each character is a choice of its own, so "Aa" takes either case, and a key listed
// twice would go to the earlier row. The templates are parsed while compiling, within 8 pieces and
// 40 characters of fixed text: "superk p{port}{speedText} m rsb f {receiveDir}" makes 5 pieces
// with 8 + 9 = 17 fixed characters. No blank stands before {speedText} because the value brings
// its own, as in " s2400"; with port 2 the line begins "superk p2 s2400 m rsb f".
inline constexpr TransferMenu kBatchMenu{"batch.bsv", "type batch.bsv", batch::kRows};
