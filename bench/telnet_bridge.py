"""A telnet bridge in front of a TCP line, as a Wi-Fi modem or a serial server that speaks
telnet stands in front of its UART: it listens on 127.0.0.1 (a port the system picks, written
on standard output as a line), and for each call it takes, one at a time, it calls
HOST:PORT (the paced line's TCP side) and relays between the two. Towards the caller it
speaks telnet: it asks for binary transmission both ways and suppress-go-ahead, refuses every
other option, doubles 0xFF on the way out and undoubles it on the way in, and drops commands
and subnegotiations from the data. In binary mode CR NUL and CR LF are data like any other.
When the line's side ends, both are closed and the next call is taken.

    python3 telnet_bridge.py HOST:PORT

Used by paced.py (the rows over telnet).
"""

import selectors
import socket
import sys

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, SGA = 0, 3
WANTED = (BINARY, SGA)
LINE_BUFFER = 4096


class Telnet:
    """The caller's side of one call: what it sent, made data, and the answers it is owed."""

    def __init__(self):
        self.state = "data"
        self.verb = 0
        # Options asked for and not yet answered, so that an answer is not answered again.
        self.asked_will = set(WANTED)
        self.asked_do = set(WANTED)

    @staticmethod
    def opening():
        return bytes([IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, SGA, IAC, DO, SGA])

    def take(self, chunk):
        """The data in chunk, and the bytes to send back to the caller."""
        data, reply = bytearray(), bytearray()
        for byte in chunk:
            if self.state == "data":
                if byte == IAC:
                    self.state = "iac"
                else:
                    data.append(byte)
            elif self.state == "iac":
                if byte == IAC:
                    data.append(IAC)
                    self.state = "data"
                elif byte in (DO, DONT, WILL, WONT):
                    self.verb = byte
                    self.state = "option"
                elif byte == SB:
                    self.state = "sb"
                else:  # NOP, GA, AYT and the like: nothing for the line
                    self.state = "data"
            elif self.state == "option":
                reply += self.answer(self.verb, byte)
                self.state = "data"
            elif self.state == "sb":
                if byte == IAC:
                    self.state = "sb-iac"
            elif self.state == "sb-iac":
                self.state = "data" if byte == SE else "sb"
        return bytes(data), bytes(reply)

    def answer(self, verb, option):
        if verb == DO:
            if option in WANTED:
                if option in self.asked_will:
                    self.asked_will.discard(option)
                    return b""
                return bytes([IAC, WILL, option])
            return bytes([IAC, WONT, option])
        if verb == WILL:
            if option in WANTED:
                if option in self.asked_do:
                    self.asked_do.discard(option)
                    return b""
                return bytes([IAC, DO, option])
            return bytes([IAC, DONT, option])
        # WONT and DONT need no answer from a side that offers nothing else.
        self.asked_will.discard(option)
        self.asked_do.discard(option)
        return b""


def send_all(sock, data):
    try:
        sock.sendall(data)
        return True
    except OSError:
        return False


def relay(caller, line):
    """Until the line ends. When the caller has ended, the line is told so and what the line
    still sends goes on to the caller until the line ends too (closing a socket with bytes
    unread would reset it, and the bytes sent last would be lost)."""
    telnet = Telnet()
    if not send_all(caller, telnet.opening()):
        return
    selector = selectors.DefaultSelector()
    selector.register(caller, selectors.EVENT_READ)
    selector.register(line, selectors.EVENT_READ)
    try:
        while True:
            for key, _ in selector.select():
                try:
                    chunk = key.fileobj.recv(4096)
                except OSError:
                    chunk = b""
                if key.fileobj is caller:
                    if not chunk:
                        selector.unregister(caller)
                        line.shutdown(socket.SHUT_WR)
                        continue
                    data, reply = telnet.take(chunk)
                    if (data and not send_all(line, data)) or \
                            (reply and not send_all(caller, reply)):
                        return
                elif not chunk or not send_all(caller, chunk.replace(b"\xff", b"\xff\xff")):
                    return
    finally:
        selector.close()


def main():
    host, port = sys.argv[1].rsplit(":", 1)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    while True:
        caller, _ = listener.accept()
        try:
            line = socket.create_connection((host, int(port)))
        except OSError:
            caller.close()
            continue
        for sock in (caller, line):
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # Towards the line it holds what a UART's buffer does, no more: a modem does not keep
        # megabytes between its caller and its serial line.
        line.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, LINE_BUFFER)
        relay(caller, line)
        caller.close()
        line.close()


if __name__ == "__main__":
    main()
