"""A far end that speaks telnet, for the stand-ins' telnet ports: it takes a call on (or
calls) a loopback port, asks for binary transmission and suppress-go-ahead both ways and for
two options the stand-in must refuse, and runs a protocol program whose bytes it passes on,
0xFF doubled. Mid-stream it sends more commands (NOP, a repeated request, a subnegotiation)
among the data, as telnet servers do. What the stand-in answered is written to LOG.

With --refuse-binary it is a far end that will not have binary mode either way (a plain
network virtual terminal): it refuses the stand-in's requests, sends each CR of the
program's as CR NUL and takes CR NUL from the stand-in as CR.

With --quiet-binary it is a far end as DOSBox's serial port is: it asks for nothing, takes
the stand-in's WILL BINARY without a word, answers DO with WILL, and translates nothing.

    telnet_peer.py listen|call PORT LOG DIR [--refuse-binary|--quiet-binary] COMMAND...
"""

import selectors
import socket
import subprocess
import sys
import time

IAC, DONT, DO, WONT, WILL, SB, SE, NOP = 255, 254, 253, 252, 251, 250, 240, 241
BINARY, ECHO, SGA, TTYPE = 0, 1, 3, 24
NAMES = {DONT: "DONT", DO: "DO", WONT: "WONT", WILL: "WILL"}

mode, port, log_path, workdir = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
command = sys.argv[5:]
refuse_binary = command[:1] == ["--refuse-binary"]
quiet_binary = command[:1] == ["--quiet-binary"]
if refuse_binary or quiet_binary:
    command = command[1:]

if mode == "listen":
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(1)
    listener.settimeout(60)
    conn, _ = listener.accept()
    listener.close()
else:
    conn = None
    for _ in range(600):
        try:
            conn = socket.create_connection(("127.0.0.1", port))
            break
        except OSError:
            time.sleep(0.1)
    if conn is None:
        sys.exit("no call could be made")

ours, theirs = socket.socketpair()
program = subprocess.Popen(command, cwd=workdir, stdin=theirs, stdout=theirs)
theirs.close()

binary_requests = [] if refuse_binary else [IAC, DO, BINARY, IAC, WILL, BINARY]
if not quiet_binary:
    conn.sendall(bytes(binary_requests + [IAC, WILL, SGA, IAC, DO, SGA, IAC, DO, TTYPE,
                                          IAC, WILL, ECHO]))
# Sent among the data, every so often: a far end without binary mode says so again.
MID_STREAM = [bytes([IAC, NOP]), bytes([IAC, DONT if refuse_binary else DO, BINARY]),
              bytes([IAC, SB, TTYPE, 1, IAC, SE]), bytes([IAC, WILL, SGA, IAC, NOP])]
if quiet_binary:
    MID_STREAM = [bytes([IAC, NOP])]
# The answers of a far end without binary mode to the stand-in's requests for it, and of
# one that takes them as DOSBox does.
REFUSALS = {(WILL, BINARY): bytes([IAC, DONT, BINARY]), (DO, BINARY): bytes([IAC, WONT, BINARY])}
if quiet_binary:
    REFUSALS = {(DO, BINARY): bytes([IAC, WILL, BINARY]), (DO, SGA): bytes([IAC, WILL, SGA])}

answers = []
replies = bytearray()
state, command_byte, in_sub, after_cr = "data", 0, False, False


def take(out, b):
    """A data byte from the stand-in; outside binary mode the NUL after a CR is not data."""
    global after_cr
    if not (refuse_binary and after_cr and b == 0):
        out.append(b)
    after_cr = b == 13


def from_line(data):
    """The data of telnet bytes; the commands are noted."""
    global state, command_byte, in_sub
    out = bytearray()
    for b in data:
        if state == "data":
            if b == IAC:
                state = "iac"
            elif not in_sub:
                take(out, b)
        elif state == "iac":
            if b == IAC:
                if not in_sub:
                    take(out, IAC)
                state = "data"
            elif b in NAMES:
                command_byte, state = b, "option"
            elif b == SB:
                in_sub, state = True, "data"
            elif b == SE:
                in_sub, state = False, "data"
            else:
                state = "data"
        else:
            answers.append(f"{NAMES[command_byte]} {b}")
            if (command_byte, b) in REFUSALS and (refuse_binary or quiet_binary):
                replies.extend(REFUSALS[(command_byte, b)])
            state = "data"
    return bytes(out)


sent = 0
next_command = 4096
conn.setblocking(False)
ours.setblocking(False)
sel = selectors.DefaultSelector()
sel.register(conn, selectors.EVENT_READ, "line")
sel.register(ours, selectors.EVENT_READ, "program")
open_ends = 2
deadline = time.monotonic() + 120
# Both ends may be seen to end in one select: the count then goes below zero.
while open_ends > 0 and time.monotonic() < deadline:
    for key, _ in sel.select(timeout=1):
        try:
            data = key.fileobj.recv(65536)
        except BlockingIOError:
            continue
        except OSError:
            data = b""
        if not data:
            sel.unregister(key.fileobj)
            open_ends -= 1
            if key.data == "line":
                ours.shutdown(socket.SHUT_WR)
            else:
                open_ends = 0  # the program has ended: what it wrote is out
            continue
        if key.data == "line":
            ours.setblocking(True)
            try:
                ours.sendall(from_line(data))
            except OSError:
                pass
            ours.setblocking(False)
            if replies:
                conn.setblocking(True)
                conn.sendall(replies)
                conn.setblocking(False)
                replies.clear()
        else:
            out = bytearray()
            for b in data:
                out.append(b)
                if b == IAC:
                    out.append(IAC)
                elif b == 13 and refuse_binary:
                    out.append(0)
                sent += 1
                if sent >= next_command:
                    out += MID_STREAM[(next_command // 4096) % len(MID_STREAM)]
                    next_command += 4096
            conn.setblocking(True)
            conn.sendall(out)
            conn.setblocking(False)
status = program.wait(timeout=60)
# The stand-in's last bytes (its answer to the program's last) are read before the close.
conn.setblocking(True)
conn.settimeout(2)
conn.shutdown(socket.SHUT_WR)
try:
    while True:
        data = conn.recv(65536)
        if not data:
            break
        from_line(data)
except OSError:
    pass
conn.close()
with open(log_path, "w") as f:
    f.write("\n".join(answers) + "\n")
sys.exit(status)
