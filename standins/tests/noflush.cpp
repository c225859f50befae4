// Preloaded into the line tests' programs: lrzsz's flushes of the line do nothing, every
// other program's flush works as usual. lrzsz flushes both through tcflush and, right
// after it sends a YMODEM receiver's C or ACK, through ioctl(TCFLSH) directly; on a pty the
// sender's answer can be there before that flush, which drops it and costs a retry.
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

bool isLrzsz() {
    static const char* const lrzsz[] = {"sz", "rz", "sb", "rb", "lsz", "lrz", "lsb", "lrb"};
    for (const char* name : lrzsz)
        if (std::strcmp(program_invocation_short_name, name) == 0) return true;
    return false;
}

} // namespace

extern "C" int tcflush(int fd, int queue) {
    if (isLrzsz()) return 0;
    using Flush = int (*)(int, int);
    static Flush real = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "tcflush"));
    return real != nullptr ? real(fd, queue) : 0;
}

#if defined(TCFLSH)
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (request == TCFLSH && isLrzsz()) return 0;
    using Control = int (*)(int, unsigned long, void*);
    static Control real = reinterpret_cast<Control>(dlsym(RTLD_NEXT, "ioctl"));
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, request, argument);
}
#endif
