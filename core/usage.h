// kestra's command line: --help and --version are answered, every other argument ignored.
#pragma once

// Ends the program after answering --help or --version; returns otherwise.
void answerKestraOptions(int argc, char** argv);
