/* A paced serial line for the transfer figures: relays between two terminal devices (the
   inner ends of two socat pty pairs), passing at most RATE bytes a second each way, as a UART
   at RATE * 10 bits a second does (8 data bits, a start and a stop bit).

     bench-pacer RATE DEVICE_A DEVICE_B [LIMIT]

   DEVICE_A may instead be tcp-listen:PORT: a TCP line, as a serial server or a Wi-Fi modem
   is, listening on 127.0.0.1 (PORT 0: one the system picks, written on standard output as
   a line). One call is taken at a time and paced as a device is; when it ends (end of file
   or an error) the bytes held for it are dropped and it is closed, as a modem hangs up, so
   that a caller that only half-closed is not left waiting; what came from it still goes on
   to DEVICE_B at the line's pace. Then the next call is taken; DEVICE_B stays. With no call,
   what comes from DEVICE_B waits, as in a device's buffers while nobody reads it.

   With LIMIT, the line is cut (this program ends) once LIMIT bytes have passed, both ways
   together: a transfer cut off at a known point.

   Each way holds at most 256 bytes, so a sender that outruns the line is held up by the
   pty's buffers behind it, as by a UART's. Credit left over from an idle spell is at most 16
   bytes (a UART's FIFO): a byte never goes before its time on a line that was busy. While
   bytes wait, a late wake-up of this program (a busy machine) is made up at once, as a
   serial driver keeps feeding its UART whatever its user's process does. Runs until
   SIGTERM or until a device is gone; then writes the bytes relayed each way to stderr. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { Held = 256, Burst = 16 };

struct way {
    int from, to;
    unsigned char buffer[Held];
    size_t start, end;
    double due; /* ns on CLOCK_MONOTONIC when the next byte may go */
    double rate;
    int blocked; /* the last write was refused: wait for POLLOUT */
    int failed;  /* the last write failed: the far side is gone */
    int idle;    /* nothing waited since the last byte went */
    unsigned long long relayed;
};

static volatile sig_atomic_t stop;

static void on_term(int sig) {
    (void)sig;
    stop = 1;
}

static double now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static int open_raw(const char* path) {
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        perror(path);
        exit(2);
    }
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_iflag &= ~(tcflag_t)(IXON | IXOFF | IXANY);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

/* A TCP line listening on 127.0.0.1:port; says which port when the system picked it. */
static int open_listener(const char* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), on = 1;
    struct sockaddr_in at;
    memset(&at, 0, sizeof at);
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons((unsigned short)atoi(port));
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, (struct sockaddr*)&at, sizeof at) != 0 || listen(fd, 1) != 0) {
        perror(port);
        exit(2);
    }
    socklen_t size = sizeof at;
    if (atoi(port) == 0 && getsockname(fd, (struct sockaddr*)&at, &size) == 0) {
        printf("%d\n", ntohs(at.sin_port));
        fflush(stdout);
    }
    return fd;
}

/* Takes the next call, or -1 when none could be taken. */
static int take_call(int listener) {
    int fd = accept4(listener, NULL, NULL, SOCK_CLOEXEC | SOCK_NONBLOCK), on = 1;
    /* Each byte goes when the line lets it, as from a UART: not held back for a fuller
       segment. */
    if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

/* Reads what fits; -1 when the device is gone. */
static int fill(struct way* w) {
    if (w->start == w->end) w->start = w->end = 0;
    if (w->end == Held) return 0;
    ssize_t n = read(w->from, w->buffer + w->end, Held - w->end);
    if (n > 0) {
        w->end += (size_t)n;
        if (w->idle) {
            /* The line was idle: it may run ahead by a FIFO's worth, no more. */
            double byte_ns = 1e9 / w->rate, now = now_ns();
            if (w->due < now - Burst * byte_ns) w->due = now - Burst * byte_ns;
            w->idle = 0;
        }
        return 0;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1; /* EIO or end of file: socat, which holds the other side, has gone */
}

/* Sends what the line's pace allows now; returns the ns to wait for the next byte's time, or
   -1 when nothing waits. */
static double drain(struct way* w, double rate, double now) {
    if (w->start == w->end) return -1;
    double byte_ns = 1e9 / rate;
    size_t allowed = (size_t)((now - w->due) / byte_ns);
    if (allowed == 0) return w->due + byte_ns - now;
    size_t n = w->end - w->start;
    if (n > allowed) n = allowed;
    ssize_t done = write(w->to, w->buffer + w->start, n);
    if (done < 0) {
        w->blocked = errno == EAGAIN;
        w->failed = errno != EAGAIN && errno != EINTR;
        return -1;
    }
    w->blocked = (size_t)done < n;
    w->start += (size_t)done;
    w->due += (double)done * byte_ns;
    w->relayed += (unsigned long long)done;
    if (w->start == w->end) {
        w->idle = 1;
        return -1;
    }
    return w->blocked ? -1 : w->due + byte_ns - now;
}

/* The call has ended: what was held for it goes, and so does it. */
static void hang_up(struct way ways[2], int* a) {
    close(*a);
    *a = -1;
    ways[0].from = -1;
    ways[1].to = -1;
    ways[1].start = ways[1].end = 0;
    ways[1].blocked = ways[1].failed = 0;
    ways[1].idle = 1;
}

int main(int argc, char** argv) {
    if ((argc != 4 && argc != 5) || atof(argv[1]) <= 0) {
        fprintf(stderr, "usage: bench-pacer RATE DEVICE_A|tcp-listen:PORT DEVICE_B [LIMIT]\n");
        return 2;
    }
    double rate = atof(argv[1]);
    unsigned long long limit = argc == 5 ? strtoull(argv[4], NULL, 10) : 0;
    const char* listen_on = strncmp(argv[2], "tcp-listen:", 11) == 0 ? argv[2] + 11 : NULL;
    int listener = listen_on ? open_listener(listen_on) : -1;
    int a = listen_on ? -1 : open_raw(argv[2]), b = open_raw(argv[3]);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_term;
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);
    signal(SIGPIPE, SIG_IGN);
    static struct way ways[2];
    ways[0].from = a;
    ways[0].to = b;
    ways[1].from = b;
    ways[1].to = a;
    double start = now_ns();
    for (int i = 0; i < 2; i++) {
        ways[i].due = start;
        ways[i].rate = rate;
        ways[i].idle = 1;
    }
    while (!stop && (limit == 0 || ways[0].relayed + ways[1].relayed < limit)) {
        double now = now_ns();
        double wait = -1;
        for (int i = 0; i < 2; i++) {
            if (ways[i].to < 0) continue; /* no call: what came from the far end waits */
            double w = drain(&ways[i], rate, now);
            if (w >= 0 && (wait < 0 || w < wait)) wait = w;
        }
        if (listener >= 0 && a >= 0 && ways[1].failed) {
            hang_up(ways, &a);
            continue;
        }
        struct pollfd p[5];
        int count = 0;
        for (int i = 0; i < 2; i++) {
            if (ways[i].from >= 0 && (ways[i].end < Held || ways[i].start == ways[i].end))
                p[count++] = (struct pollfd){ways[i].from, POLLIN, 0};
            if (ways[i].blocked) p[count++] = (struct pollfd){ways[i].to, POLLOUT, 0};
        }
        if (listener >= 0 && a < 0) p[count++] = (struct pollfd){listener, POLLIN, 0};
        struct timespec t, *timeout = NULL;
        if (wait >= 0) {
            t.tv_sec = (time_t)(wait / 1e9);
            t.tv_nsec = (long)(wait - (double)t.tv_sec * 1e9);
            timeout = &t;
        }
        int ready = ppoll(p, (nfds_t)count, timeout, NULL);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        int gone = 0, ended = 0;
        for (int i = 0; i < count; i++) {
            if (p[i].revents == 0) continue;
            if (p[i].fd == listener) {
                a = take_call(listener);
                if (a < 0) continue;
                ways[0].from = a;
                ways[1].to = a;
                /* What waited for the call is there at once, as in a device's buffer; no
                   more credit than that and a FIFO's worth. */
                double byte_ns = 1e9 / rate, now = now_ns();
                double held = (double)(ways[1].end - ways[1].start) + Burst;
                if (ways[1].due < now - held * byte_ns) ways[1].due = now - held * byte_ns;
                continue;
            }
            for (int j = 0; j < 2; j++) {
                if (p[i].fd == ways[j].from && (p[i].events & POLLIN)) {
                    if (p[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                        if (fill(&ways[j]) < 0) {
                            if (ways[j].from == a && listener >= 0)
                                ended = 1;
                            else
                                gone = 1;
                        }
                    }
                }
                if (p[i].fd == ways[j].to && (p[i].events & POLLOUT)) ways[j].blocked = 0;
            }
        }
        if (gone) break;
        if (ended) hang_up(ways, &a);
    }
    double seconds = (now_ns() - start) / 1e9;
    fprintf(stderr, "relayed %llu %llu in %.3f s\n", ways[0].relayed, ways[1].relayed, seconds);
    return 0;
}
