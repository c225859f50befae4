// kcmd's own options, --help and --version, taken before /C only: after it every word
// belongs to the command line.
#pragma once

// Ends the program after answering --help or --version; returns otherwise.
void answerKcmdOptions(int argc, char** argv);
