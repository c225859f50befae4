#pragma once
// A transfer refused before it began: a peer already waiting on the line is told at once,
// the protocol's way, instead of timing out.
#include "standins/run/protocol_commands.h"

// Opens the port's device quietly (nothing is said when that fails: the refusal has been
// reported already) and writes the protocol's cancel: CAN bytes, or a Kermit Error packet
// carrying reason.
void cancelOnLine(int port, ToolKind kind, const std::string& reason);
