// The resumptions of the recovery menu.
#pragma once
#include "menus/transfer.h"

namespace recovery {
// With port 2 and receive directory C:\DL the pieces join to "lynx r /2 /r /s C:\DL".
inline constexpr Transfer kLynxResume{
    "Lynx resume",
    Speed::None,
    AskDir::ReceiveDir,
    false,
    nullptr,
    {fixed("lynx r /"), kPort, fixed(" /r "), fixed("/s "), kReceiveDir},
    Ending::Finish};
// The directory has to come last, after "-r ": port 2 and C:\DL give "dsz port 2 rz -r C:\DL".
inline constexpr Transfer kDszResume{
    "DSZ resume",
    Speed::None,
    AskDir::DszReceiveDir,
    false,
    nullptr,
    {fixed("dsz port "), kPort, fixed(" rz "), fixed("-r "), kDszReceiveDir},
    Ending::Finish,
    Staged::Resume};
} // namespace recovery
