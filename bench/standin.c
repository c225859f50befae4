/* A transfer program's stand-in: on start it writes CLOCK_MONOTONIC, in nanoseconds, into the
   file named by BENCH_STAMP, and ends. Only the first start of a run counts: the file is
   made, never overwritten. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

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
    return 0;
}
