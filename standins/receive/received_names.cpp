/*
 * Makes a received file plain in two steps: first its mode, then, when its name holds control
 * characters, a rename within the same directory. Symbolic links, directories and names that can't
 * be looked up are left alone. A step that fails is reported with say, not returned to the caller.
 */
#include "standins/receive/received_names.h"

#include "standins/report/message.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The printable name for name that is free in dir: the name itself, else NAME.0, NAME.1 ...
std::string freeName(const std::string& dir, const std::string& name) {
    // lstat counts a dangling symbolic link as taken too. With a_b and a_b.0 present, the loop
    // ends on a_b.1.
    std::string candidate = name;
    struct stat st {};
    for (int attempt = 0; lstat((dir + "/" + candidate).c_str(), &st) == 0; ++attempt)
        candidate = name + "." + std::to_string(attempt);
    return candidate;
}

} // namespace

mode_t plainFileMode() {
    // umask() tells the old mask only while setting a new one, so it is zeroed and put back at
    // once; 022 gives 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string printableName(const std::string& name) {
    std::string safe = name;
    for (char& c : safe)
        if (isControl(static_cast<unsigned char>(c))) c = '_';
    return safe;
}

void makeReceivedFilePlain(const std::string& dir, const std::string& name) {
    std::string path = dir + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // Whatever the sender said, nothing received can be run, or run as its owner.
    const mode_t mode = plainFileMode();
    if ((st.st_mode & 07777) != mode && fchmodat(AT_FDCWD, path.c_str(), mode, 0) != 0)
        say("cannot make the received " + printableName(name) +
            " a plain file: " + std::strerror(errno));
    std::string safe = printableName(name);
    if (safe == name) return;
    std::string target = freeName(dir, safe);
    if (rename(path.c_str(), (dir + "/" + target).c_str()) == 0)
        say("a received name held control characters; the file is kept as " + target);
    else
        say("cannot rename the received " + safe + ": " + std::strerror(errno));
}
