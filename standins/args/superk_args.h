#pragma once
// The SuperK command lines that kestra builds ("superk pN sSPEED m MODE f NAMES"), read into
// a request.
#include <string>
#include <vector>

struct SuperkRequest {
    std::string error; // one line saying what is wrong; empty when the line is understood
    bool usage = false;
    int port = 0;
    int speed = 0; // 0: the line keeps its speed
    bool send = false;
    std::vector<std::string> names; // send: the files; receive: at most one directory or file
};

SuperkRequest parseSuperkLine(const std::vector<std::string>& words);

// True for the line speeds a SuperK command line may name.
bool supportedSpeed(int speed);

extern const char* const kSuperkUsage;
