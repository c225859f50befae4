// kestra's command line: -h, --help and --version are answered, any other option refused
// (status 2), every other argument ignored.
#pragma once

// Ends the program after answering an option; returns when there is none.
void answerKestraOptions(int argc, char** argv);
