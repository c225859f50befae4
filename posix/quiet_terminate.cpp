// Linked into kestra and kcmd where they carry the C++ runtime linked in.
//
// The runtime's own terminate handler names the uncaught exception before it aborts, and
// for that it brings the symbol demangler: 37 KB of code and some 230 pointers that the
// loader relocates at every start, two pages more copied before main. Neither program
// throws; a terminate is a bug whichever handler runs, and both abort (kestra's SIGABRT
// handler puts the terminal back). Defined here, the runtime's definition and with it the
// demangler are left out of the link.
#include <cstdlib>
#include <exception>

namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = std::abort;
}
