#!/usr/bin/env python3
"""Copies bytes between two terminal devices and changes one byte on the way.

    corrupting_relay.py A B OFFSET [hold]

Bytes from B to A pass unchanged except the one at OFFSET (counted from 0), which is
inverted; bytes from A to B pass unchanged. With hold, the bytes from B stop before OFFSET
instead, the line staying open, and "held" is printed. Runs until killed.
"""
import os
import select
import sys
import termios
import tty


def main():
    a = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
    b = os.open(sys.argv[2], os.O_RDWR | os.O_NOCTTY)
    offset = int(sys.argv[3])
    hold = sys.argv[4:] == ["hold"]
    for fd in (a, b):
        tty.setraw(fd, termios.TCSANOW)
    passed = 0
    while True:
        ready, _, _ = select.select([a, b], [], [])
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return
            if not data:
                return
            if fd == b:
                if hold and passed + len(data) > offset:
                    if passed < offset:
                        os.write(a, data[:offset - passed])
                        passed = offset
                        print("held", flush=True)
                    continue
                if passed <= offset < passed + len(data):
                    changed = bytearray(data)
                    changed[offset - passed] ^= 0xFF
                    data = bytes(changed)
                passed += len(data)
                os.write(a, data)
            else:
                os.write(b, data)


main()
