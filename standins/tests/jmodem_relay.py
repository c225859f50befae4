#!/usr/bin/env python3
"""Copies bytes between two terminal devices, A (the line) and B (the far program), and
does one kind of harm on the way. The receiver's answers are the single bytes that come
from the side named as the receiver's.

    jmodem_relay.py A B corrupt RATE SEED          invert a byte in RATE, both ways
    jmodem_relay.py A B answers RECEIVER RATE SEED  invert one answer in RATE
    jmodem_relay.py A B drop-ack RECEIVER N         drop the receiver's Nth ACK
    jmodem_relay.py A B stall AFTER SECONDS         after AFTER bytes from B, hold both
                                                    ways for SECONDS, then pass it all on

RECEIVER is a or b. What was done is printed, one line each. Runs until killed.
"""
import os
import random
import select
import sys
import termios
import time
import tty


def main():
    a = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
    b = os.open(sys.argv[2], os.O_RDWR | os.O_NOCTTY)
    mode = sys.argv[3]
    args = sys.argv[4:]
    for fd in (a, b):
        tty.setraw(fd, termios.TCSANOW)
    rng = random.Random(int(args[-1]) if mode in ("corrupt", "answers") else 0)
    receiver = {"a": a, "b": b}.get(args[0]) if mode in ("answers", "drop-ack") else None
    acks = 0
    from_b = 0
    held = {a: b"", b: b""}
    held_until = None
    passed = {a: 0, b: 0}
    next_change = {fd: int(rng.expovariate(1 / int(args[0]))) if mode == "corrupt" else 0
                   for fd in (a, b)}
    while True:
        timeout = None
        if held_until is not None and held_until != float("inf"):
            timeout = max(0.0, held_until - time.monotonic())
        ready, _, _ = select.select([a, b], [], [], timeout)
        if held_until not in (None, float("inf")) and time.monotonic() >= held_until:
            for fd, other in ((a, b), (b, a)):
                if held[fd]:
                    os.write(other, held[fd])
                    held[fd] = b""
            held_until = float("inf")
            print("released", flush=True)
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return
            if not data:
                return
            other = b if fd == a else a
            if mode == "corrupt":
                # The next byte to change in each direction, a random distance on.
                changed = bytearray(data)
                while next_change[fd] < passed[fd] + len(data):
                    changed[next_change[fd] - passed[fd]] ^= 0xFF
                    next_change[fd] += 1 + int(rng.expovariate(1 / int(args[0])))
                    print("changed", flush=True)
                passed[fd] += len(data)
                data = bytes(changed)
            elif mode == "answers" and fd == receiver and len(data) == 1:
                if rng.random() * int(args[1]) < 1:
                    data = bytes([data[0] ^ 0xFF])
                    print("changed an answer", flush=True)
            elif mode == "drop-ack" and fd == receiver and data == b"\x06":
                acks += 1
                if acks == int(args[1]):
                    print("dropped", flush=True)
                    continue
            elif mode == "stall":
                if fd == b:
                    from_b += len(data)
                if held_until is None and from_b >= int(args[0]):
                    held_until = time.monotonic() + float(args[1])
                    print("held", flush=True)
                if held_until is not None and held_until != float("inf"):
                    held[fd] += data
                    continue
            os.write(other, data)


main()
