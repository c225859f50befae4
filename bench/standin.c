/* A transfer program's stand-in: on start it writes CLOCK_MONOTONIC, in nanoseconds, into the
   file named by BENCH_STAMP, and ends. Only the first start of a run counts: the file is
   made, never overwritten. Then, into the same name with ".hwm" behind it, the peak resident
   sets (VmHWM, KiB) of its parent and of the parent's parent, -1 where unknown: through
   kestra, those are kcmd and kestra, each at its peak so far while it waits for the program. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static long status_field(long pid, const char* field) {
    char name[64];
    snprintf(name, sizeof name, "/proc/%ld/status", pid);
    FILE* f = fopen(name, "r");
    if (f == NULL) return -1;
    char line[256];
    long value = -1;
    size_t length = strlen(field);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, field, length) == 0 && line[length] == ':')
            value = strtol(line + length + 1, NULL, 10);
    fclose(f);
    return value;
}

int main(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* file = getenv("BENCH_STAMP");
    if (file == NULL) return 2;
    char text[32];
    int length =
        snprintf(text, sizeof text, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    int fd = open(file, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || write(fd, text, (size_t)length) != length) return 1;
    close(fd);

    const long parent = (long)getppid();
    const long grandparent = parent > 1 ? status_field(parent, "PPid") : -1;
    char name[4096];
    snprintf(name, sizeof name, "%s.hwm", file);
    FILE* f = fopen(name, "w");
    if (f == NULL) return 1;
    fprintf(f, "%ld %ld\n", status_field(parent, "VmHWM"),
            grandparent > 1 ? status_field(grandparent, "VmHWM") : -1L);
    return fclose(f) == 0 ? 0 : 1;
}
