#pragma once
// The end of the stand-ins whose protocol has no free implementation: the command line and
// the port are checked, then one line says that the protocol is not available.
#include "standins/args/unavailable_args.h"

// protocol: the protocol's name as users know it ("Lynx"); program: the command ("lynx").
int reportUnavailable(const Request& request, const char* protocol, const char* program,
                      const char* usage);
