// kcmd's own options, -h, --help and --version (any other refused), taken before /C only:
// after it every word belongs to the command line.
#pragma once

// Ends the program after answering an option; returns when there is none.
void answerKcmdOptions(int argc, char** argv);
