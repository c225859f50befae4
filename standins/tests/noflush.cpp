// Preloaded into the line tests' programs: lrzsz's tcflush does nothing, every other
// program's flush works as usual.
#include <cerrno>
#include <cstring>
#include <dlfcn.h>

extern "C" int tcflush(int fd, int queue) {
    static const char* const lrzsz[] = {"sz", "rz", "sb", "rb", "lsz", "lrz", "lsb", "lrb"};
    for (const char* name : lrzsz)
        if (std::strcmp(program_invocation_short_name, name) == 0) return 0;
    using Flush = int (*)(int, int);
    static Flush real = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "tcflush"));
    return real != nullptr ? real(fd, queue) : 0;
}
