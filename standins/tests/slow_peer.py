"""A far end on a slow line reached over TCP, as a serial server in front of a UART: it takes
one call and hands what comes to `rz -b`, at first no faster than RATE bytes a second, then
notes how many bytes the caller's end of the connection holds unsent or unacknowledged (its
send queue, from /proc/net/tcp), and from then on passes everything at once.

    slow_peer.py PORT DIR RATE SECONDS NOTE

rz runs in DIR; the send queue is written to NOTE as a number. Ends with rz's status.
"""

import socket
import subprocess
import sys
import time


def send_queue(address):
    """The send queue of the loopback socket at address (host, port), or -1."""
    local = f"{socket.htonl(0x7F000001) & 0xFFFFFFFF:08X}:{address[1]:04X}"
    with open("/proc/net/tcp") as f:
        for row in f.read().splitlines()[1:]:
            fields = row.split()
            if fields[1] == local:
                return int(fields[4].split(":")[0], 16)
    return -1


def main():
    port, where, rate, seconds, note = sys.argv[1:6]
    rate, seconds = float(rate), float(seconds)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(port)))
    listener.listen(1)
    call, caller = listener.accept()
    listener.close()
    rz = subprocess.Popen(["rz", "-b"], cwd=where, stdin=subprocess.PIPE, stdout=call.fileno())
    started = time.monotonic()
    passed = 0
    while time.monotonic() - started < seconds:
        chunk = call.recv(256)
        if not chunk:
            break
        rz.stdin.write(chunk)
        rz.stdin.flush()
        passed += len(chunk)
        time.sleep(max(0.0, started + passed / rate - time.monotonic()))
    with open(note, "w") as f:
        f.write(f"{send_queue(caller)}\n")
    while True:
        chunk = call.recv(65536)
        if not chunk:
            break
        try:
            rz.stdin.write(chunk)
            rz.stdin.flush()
        except BrokenPipeError:
            break
    rz.stdin.close()
    status = rz.wait()
    call.close()
    sys.exit(status)


if __name__ == "__main__":
    main()
