// Placeholder implementations, replaced subsystem by subsystem.
#include "console/prompt.h"

std::string promptLine(std::string_view) { return ""; }
EditResult applyEditKey(LineEdit&, const std::string&) { return EditResult::Unchanged; }
