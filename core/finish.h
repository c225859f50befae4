// The three end sequences through which every finished run stops.
#pragma once

[[noreturn]] void finishRun();
[[noreturn]] void finishRunQuiet();
[[noreturn]] void finishStagedRun();

void beepThrice();
