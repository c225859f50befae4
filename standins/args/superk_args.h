#pragma once
// The SuperK command lines that kestra builds ("superk pN sSPEED m MODE f NAMES"), read into
// a request.
#include "standins/args/request.h"

#include <string>
#include <vector>

struct SuperkRequest : Request {
    int speed = 0; // 0: the line keeps its speed
    bool send = false;
    std::vector<std::string> names; // send: the files; receive: at most one directory or file
};

SuperkRequest parseSuperkLine(const std::vector<std::string>& words);

// True for the line speeds a SuperK command line may name.
bool supportedSpeed(int speed);

extern const char* const kSuperkUsage;
