#!/usr/bin/env python3
"""Copies bytes between two terminal devices as a noisy or a slow serial line would.

    noisy_relay.py A B [--every N] [--both] [--seed S] [--rate BYTES]
                   [--pause-at OFFSET --pause-for SECONDS]

With --every N, about one byte in N of what comes from B is changed on the way to A (with
--both, of what goes from A to B too), at random places drawn from the seed; the number
changed is printed at the end. With --rate, each way passes at most BYTES bytes a second,
each byte arriving once its time on the line is over, as from a UART, and no more than 4 KiB
waits in the relay each way (as in a serial driver's buffer: a sender that writes more is held
up, not told later that its packets took minutes). With --pause-at, what comes from B stops
at that offset for --pause-for seconds ("paused" is printed), the line staying open, and
then goes on. Runs until killed or until one side closes.
"""
import argparse
import os
import random
import select
import signal
import sys
import termios
import time
import tty


class Way:
    def __init__(self, src, dst, every, rng):
        self.src, self.dst = src, dst
        self.every, self.rng = every, rng
        self.queue = bytearray()
        self.line_free = 0.0  # when the line has sent all it was given
        self.changed = 0
        self.passed = 0
        self.pause_at = None  # (offset, seconds): the way stops there for a while
        self.paused_until = None

    def take(self, data, now):
        if self.every:
            changed = bytearray(data)
            for i in range(len(changed)):
                if self.rng.randrange(self.every) == 0:
                    changed[i] ^= self.rng.randrange(1, 256)
                    self.changed += 1
            data = bytes(changed)
        if not self.queue:
            self.line_free = max(self.line_free, now)
        self.queue += data

    def due(self, now, rate):
        count = len(self.queue)
        if rate:
            count = min(count, int((now - self.line_free) * rate))
        if self.pause_at is None:
            return count
        offset, seconds = self.pause_at
        if self.paused_until is None:
            if self.passed + count <= offset:
                return count
            if self.passed < offset:
                return offset - self.passed
            self.paused_until = now + seconds
            print("paused", flush=True)
        if now < self.paused_until:
            self.line_free = max(self.line_free, now)  # the line idles meanwhile
            return 0
        self.pause_at = None
        return count

    def pass_on(self, now, rate):
        count = self.due(now, rate)
        if count <= 0:
            return
        os.write(self.dst, bytes(self.queue[:count]))
        del self.queue[:count]
        self.passed += count
        if rate:
            self.line_free += count / rate

    def wait(self, now, rate):
        if not self.queue:
            return None
        if self.paused_until is not None and self.pause_at is not None:
            return max(0.0, self.paused_until - now)
        if not rate:
            return 0
        return max(0.0, self.line_free + 1 / rate - now)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--every", type=int, default=0)
    parser.add_argument("--both", action="store_true")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rate", type=float, default=0)
    parser.add_argument("--pause-at", type=int)
    parser.add_argument("--pause-for", type=float, default=0)
    options = parser.parse_args()
    a = os.open(options.a, os.O_RDWR | os.O_NOCTTY)
    b = os.open(options.b, os.O_RDWR | os.O_NOCTTY)
    for fd in (a, b):
        tty.setraw(fd, termios.TCSANOW)
    # Each way draws from its own generator: the bytes changed are the same from run to run.
    to_a = Way(b, a, options.every, random.Random(options.seed))
    to_b = Way(a, b, options.every if options.both else 0, random.Random(options.seed + 1))
    if options.pause_at is not None:
        to_a.pause_at = (options.pause_at, options.pause_for)
    ways = (to_a, to_b)

    def report(*_):
        print("changed", to_a.changed + to_b.changed, flush=True)
        sys.exit(0)

    signal.signal(signal.SIGTERM, report)
    while True:
        now = time.monotonic()
        waits = [w for w in (way.wait(now, options.rate) for way in ways) if w is not None]
        # A way whose queue is full is not read until it has room again.
        readable = [way.src for way in ways if not options.rate or len(way.queue) < 4096]
        ready, _, _ = select.select(readable, [], [], min(waits) if waits else None)
        now = time.monotonic()
        for fd in ready:
            try:
                data = os.read(fd, 4096 if options.rate else 65536)
            except OSError:
                data = b""
            if not data:
                report()
            (to_a if fd == b else to_b).take(data, now)
        for way in ways:
            way.pass_on(now, options.rate)


main()
