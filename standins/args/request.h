#pragma once
// What every command-line reader of the stand-ins gives back, whatever the program: the
// usage asked for, or what is wrong with the line, and the port it names.
#include <string>

struct Request {
    std::string error; // one line saying what is wrong; empty when the line is understood
    bool usage = false;
    int port = 0;
};

// A request of type R (a Request or one made from it) that says what is wrong.
template <typename R> R failedRequest(const std::string& error) {
    R request;
    request.error = error;
    return request;
}

// A request of type R that asks for the usage.
template <typename R> R usageRequest() {
    R request;
    request.usage = true;
    return request;
}
