#!/usr/bin/env python3
"""A JModem peer that behaves as the original DOS program does where ours differs, written
from the protocol's description, for the tests:

    jmodem_as_original.py send FILE DEVICE
    jmodem_as_original.py receive FILE DEVICE

- the handshake reads first and calls (NAK) only after its whole time-out of 90 ticks;
- the sender marks the end only with a short read: a file that ends on a block boundary
  gets no end-of-file block, and the sender just stops;
- the receiver refuses (NAKs) a repeat of the block it accepted last, aborts on a length
  over 9216, and after a damaged block reads on without throwing input away.
Exit status as the original's: 0 done, 1 no file, 7 aborted. What it did is printed.
"""
import os
import select
import sys
import termios
import time
import tty

ACK, NAK, CAN = 0x06, 0x15, 0x18
T = 90 / 18.2065


def check(data):
    m = len(data)
    acc = 0
    for k, byte in enumerate(data):
        acc = (acc + byte) & 0xFFFF
        turn = (m - k) % 8
        if turn:
            acc = ((acc << turn) | (acc >> (16 - turn))) & 0xFFFF
    return acc


def compress(data):
    out = bytearray()
    i = 0
    while i < len(data):
        c = data[i]
        if c == 0xBB or (i + 1 < len(data) and data[i + 1] == c):
            run = 1
            while i + run < len(data) and data[i + run] == c:
                run += 1
            out += bytes([0xBB, run & 0xFF, run >> 8, c])
            i += run
        else:
            out.append(c)
            i += 1
    return bytes(out)


def expand(data):
    out = bytearray()
    i = 0
    while i < len(data):
        if data[i] == 0xBB:
            out += bytes([data[i + 3]]) * (data[i + 1] | data[i + 2] << 8)
            i += 4
        else:
            out.append(data[i])
            i += 1
    return bytes(out)


class Line:
    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd, termios.TCSANOW)

    def read(self, count):
        """Up to count bytes, T of silence allowed between them."""
        got = b""
        while len(got) < count:
            ready, _, _ = select.select([self.fd], [], [], T)
            if not ready:
                break
            got += os.read(self.fd, count - len(got))
        return got

    def write(self, data):
        os.write(self.fd, data)
        termios.tcdrain(self.fd)

    def flush(self):
        termios.tcflush(self.fd, termios.TCIFLUSH)


def abort(line, cans):
    line.write(bytes([CAN]) * cans)
    print("aborted", flush=True)
    time.sleep(1)
    sys.exit(7)


def handshake(line):
    line.flush()
    while True:
        got = line.read(1)
        if got == bytes([CAN]):
            abort(line, 8)
        if got == bytes([ACK]):
            return
        if got == bytes([NAK]):
            line.write(bytes([ACK]))
            return
        line.write(bytes([NAK]))
        print("called", flush=True)


def send(path, line):
    try:
        f = open(path, "rb")
    except OSError:
        sys.exit(1)
    handshake(line)
    line.flush()
    time.sleep(5 / 18.2065)
    size, number = 512, 1
    while True:
        chunk = f.read(size)
        if not chunk:
            print("stopped without an end-of-file block", flush=True)
            sys.exit(0)
        kind = 0x04 if len(chunk) < size else 0x01
        packed = compress(chunk)
        if len(packed) < len(chunk):
            chunk, kind = packed, kind | 0x02
        block = bytes([(len(chunk) + 6) & 0xFF, (len(chunk) + 6) >> 8, kind, number]) + chunk
        c = check(block)
        block += bytes([c & 0xFF, c >> 8])
        tries = 0
        while True:
            # The original throws away what came while the block was being sent: its
            # answer can't come before the last byte has left a UART. On a pty the end of
            # the write can't be told from the far end's answer, so what came before the
            # block is thrown away instead.
            line.flush()
            line.write(block)
            tries += 1
            answer = None
            while answer is None:
                got = line.read(1)
                if got == bytes([ACK]):
                    answer = "ack"
                elif got == bytes([CAN]):
                    abort(line, 6)
                elif got in (b"", bytes([NAK]), b"\x00"):
                    answer = "again"
            if answer == "ack":
                break
            if tries == 10:
                abort(line, 6)
        if kind & 0x04:
            sys.exit(0)
        size = min(size + 512, 8192) if tries == 1 else max(size // 2, 64)
        number = (number + 1) & 0xFF


def receive(path, line):
    out = open(path, "wb")

    def give_up(cans):
        out.close()
        os.unlink(path)
        if cans:
            abort(line, cans)
        print("aborted", flush=True)
        sys.exit(7)

    handshake(line)
    expected, timeouts, bad = 1, 0, 0
    while True:
        head = line.read(2)
        length = head[0] | head[1] << 8 if len(head) == 2 else 0
        if len(head) == 2 and length > 9216:
            give_up(6)
        rest = line.read(length - 2) if len(head) == 2 else b""
        if len(head) < 2 or len(rest) < length - 2:
            line.flush()
            line.write(bytes([NAK]))
            timeouts += 1
            if timeouts == 10:
                give_up(6)
            continue
        timeouts = 0
        block = head + rest
        if block[3] == expected and check(block[:-2]) == (block[-2] | block[-1] << 8):
            line.write(bytes([ACK]))
            data = block[4:-2]
            out.write(expand(data) if block[2] & 0x02 else data)
            bad = 0
            expected = (expected + 1) & 0xFF
            if block[2] & 0x04:
                out.close()
                sys.exit(0)
        else:
            line.write(bytes([NAK]))
            print("refused block %d" % block[3], flush=True)
            bad += 1
            if bad == 10:
                give_up(0)


def main():
    line = Line(sys.argv[3])
    if sys.argv[1] == "send":
        send(sys.argv[2], line)
    else:
        receive(sys.argv[2], line)


main()
