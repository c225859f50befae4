"""The transfer path: the stand-ins against the protocol programs run directly, each pair in
the same run over one socat pty pair with lrzsz or Kermit at the far end, and how the
stand-ins' costs grow with the directories they work in.

Used by bench.py (measure_transfers); every figure is a ratio of two things measured here,
interleaved, one run of each in turn.
"""

import filecmp
import glob
import re
import os
import shutil
import socket
import statistics
import subprocess
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def quiet(path):
    """Puts the pty end at path in raw mode and drops what waits in its input."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    subprocess.run(["stty", "raw", "-echo", "-ixon", "-ixoff", "-crtscts"], stdin=fd, check=True)
    try:
        while os.read(fd, 65536):
            pass
    except (BlockingIOError, OSError):
        pass
    os.close(fd)


def quantile(xs, q):
    xs = sorted(xs)
    if not xs:
        return float("nan")
    position = q * (len(xs) - 1)
    low = int(position)
    high = min(low + 1, len(xs) - 1)
    return xs[low] + (xs[high] - xs[low]) * (position - low)


class Line:
    """A socat pty pair: near is where the stand-in or the direct program works, far the peer."""

    def __init__(self, work):
        self.near = os.path.join(work, "near")
        self.far = os.path.join(work, "far")
        self.socat = subprocess.Popen(
            ["socat", f"pty,raw,echo=0,link={self.near}", f"pty,raw,echo=0,link={self.far}"],
            stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(self.near) and os.path.exists(self.far):
                return
            time.sleep(0.05)
        raise RuntimeError("socat made no pty pair")

    def drain(self):
        """Puts both ends in raw mode and drops what waits in their input."""
        for path in (self.far, self.near):
            quiet(path)

    def start(self, path, argv, cwd, env):
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        p = subprocess.Popen(["timeout", "120", *argv], cwd=cwd, stdin=fd, stdout=fd,
                             stderr=subprocess.DEVNULL, env=env)
        os.close(fd)
        return p

    def close(self):
        self.socat.kill()
        self.socat.wait()


def timed(run):
    t = time.monotonic_ns()
    status = run()
    return time.monotonic_ns() - t, status


class Transfers:
    def __init__(self, build, work):
        self.standins = os.path.join(build, "standins")
        self.work = work
        self.line = Line(work)
        state = os.path.join(work, "state")
        os.makedirs(state)
        base = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        # The stand-ins run as a user runs them, with nothing preloaded, their log and state
        # in this run's directory.
        self.env = dict(base, KESTRA_COM1=self.line.near, KESTRA_STALL_SECONDS="60",
                        KESTRA_LOG=os.path.join(state, "transfers.log"), XDG_STATE_HOME=state)
        # lrzsz outside the stand-ins (the far end, and the near end's program run directly)
        # stands for lrzsz on a UART: there tcdrain waits until the bytes have left and a
        # tcflush after it takes nothing back, which noflush.cpp gives it on the pty.
        self.uart_env = dict(base, LD_PRELOAD=os.path.join(build, "bench-noflush.so"),
                             HOME=state)

    def dsz(self, *args, cwd, env=None):
        return subprocess.run(["timeout", "120", os.path.join(self.standins, "dsz.com"),
                               "port", "1", *args], cwd=cwd, env=env or self.env,
                              stderr=subprocess.DEVNULL).returncode

    def superk(self, *args, cwd):
        return subprocess.run(["timeout", "120", os.path.join(self.standins, "superk"),
                               "p1", *args], cwd=cwd, env=self.env,
                              stderr=subprocess.DEVNULL).returncode

    def near(self, argv, cwd):
        """A protocol program run directly on the near end, as a user would run it."""
        p = self.line.start(self.line.near, argv, cwd, self.uart_env)
        return p.wait()

    def receiver_first(self, far_argv, far_cwd, near_run):
        """One transfer that the near end receives, the receiver started first (C-Kermit
        drops what waits on the line when it starts to receive); from the far end's start
        until both have ended."""
        self.line.drain()
        result = {}
        near = threading.Thread(target=lambda: result.update(status=near_run()))
        near.start()
        time.sleep(0.3)
        t = time.monotonic_ns()
        # C-Kermit opens the line itself: its standard input is no line.
        far_status = subprocess.run(["timeout", "120", *far_argv], cwd=far_cwd,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, env=self.uart_env).returncode
        near.join()
        ns = time.monotonic_ns() - t
        if result.get("status") != 0 or far_status != 0:
            raise RuntimeError(f"transfer failed ({result.get('status')}, far {far_status}): "
                               f"{far_argv}")
        return ns

    def pair(self, far_argv, far_cwd, near_run, head_start=0.0):
        """One transfer: the far end first, then the near end; the near end's time."""
        self.line.drain()
        far = self.line.start(self.line.far, far_argv, far_cwd, self.uart_env)
        if head_start:
            time.sleep(head_start)
        ns, status = timed(near_run)
        far_status = far.wait()
        if status != 0 or far_status != 0:
            raise RuntimeError(f"transfer failed ({status}, far {far_status}): {far_argv}")
        return ns


def guard(table, label, section, log):
    """Runs one figure's section; one that fails is a row saying so, and the others go on."""
    try:
        section()
    except (RuntimeError, OSError, ValueError, ZeroDivisionError) as err:
        log(f"  {label}: {err}")
        table.append((label, f"not measured: {str(err)[:120]}", "", False))


def cut_receive(t, work, build, out, d):
    """A ZMODEM receive of medium.bin into d through dsz.com over a line cut after 2 MB:
    the stand-in keeps the partial file and records it, as after a line that died."""
    import paced  # paced uses this module's helpers
    line = paced.Line(os.path.join(work, "cut"), 1e9, os.path.join(build, "bench-pacer"),
                      2 << 20)
    try:
        fd = os.open(line.far, os.O_RDWR | os.O_NOCTTY)
        far = subprocess.Popen(["sz", "-b", "medium.bin"], cwd=out, stdin=fd, stdout=fd,
                               stderr=subprocess.DEVNULL, env=t.uart_env)
        os.close(fd)
        env = dict(t.env, KESTRA_COM1=line.near)
        near = subprocess.Popen(["timeout", "60", os.path.join(t.standins, "dsz.com"), "port",
                                 "1", "rz", d], cwd=d, env=env, stderr=subprocess.DEVNULL)
        # The pacer ends at the limit; the pty pairs' end with it is the line's hang-up.
        line.pacer.wait(timeout=30)
        line.close()
        near.wait(timeout=60)
        # sz can hang for good in its own SIGTERM handler once the line has hung up (a
        # futex in it): it is ended with SIGKILL.
        try:
            far.wait(timeout=2)
        except subprocess.TimeoutExpired:
            far.kill()
            far.wait()
    finally:
        line.close()
        for name in os.listdir(os.path.join(work, "cut")):
            os.remove(os.path.join(work, "cut", name))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# What the stand-in sets on its end of a connection (standins/line/network_line.cpp): no
# delay for small writes, and a send buffer of about what a serial driver holds.
STANDIN_SEND_BUFFER = 16384
# And the window sz keeps over a connection (its -w), which the stand-in gives it there.
STANDIN_ZMODEM_WINDOW = 8192


def tcp_send(t, work, out, rx, name, direct=None):
    """One ZMODEM send over a TCP connection to socat (its default options), which hands it
    to a pty with `rz` at its far end: one socat between the sender and `rz`, as on the pty
    pair. The sender is dsz.com with the port tcp:127.0.0.1:PORT, or with direct `sz -b`
    run on the connection itself (its standard input and output): direct "plain", the
    connection as a program that makes it for `sz` leaves it, no option set; "options",
    with the options the stand-in sets on its own and the window it gives `sz` there. The sender's time: from the start of
    dsz.com, or of the connection, to the sender's end."""
    far_link = os.path.join(work, "tcp-far")
    port = free_port()
    # The pty first: socat makes it, then waits for the one connection.
    socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={far_link}",
                              f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr"],
                             stderr=subprocess.DEVNULL)
    try:
        for _ in range(200):
            if os.path.exists(far_link):
                break
            time.sleep(0.01)
        far = t.line.start(far_link, ["rz", "-b"], rx, t.uart_env)
        if direct:
            def run():
                with socket.create_connection(("127.0.0.1", port)) as conn:
                    if direct == "options":
                        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                        conn.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF,
                                        STANDIN_SEND_BUFFER)
                    window = ["-w", str(STANDIN_ZMODEM_WINDOW)] if direct == "options" else []
                    p = subprocess.Popen(["timeout", "120", "sz", *window, "-b", name], cwd=out,
                                         stdin=conn.fileno(), stdout=conn.fileno(),
                                         stderr=subprocess.DEVNULL, env=t.uart_env)
                return p.wait()
        else:
            env = dict(t.env, KESTRA_COM1=f"tcp:127.0.0.1:{port}")
            run = lambda: t.dsz("sz", name, cwd=out, env=env)
        ns, status = timed(run)
        try:
            far_status = far.wait(timeout=10 if status == 0 else 0.5)
        except subprocess.TimeoutExpired:
            far.terminate()  # timeout hands it on to rz
            far_status = f"ended ({far.wait()})"
    finally:
        try:
            socat.wait(timeout=10)
        except subprocess.TimeoutExpired:
            socat.kill()
            socat.wait()
    if status != 0 or far_status != 0:
        how = f"sz run directly ({direct})" if direct else "the stand-in"
        raise RuntimeError(f"the send over TCP by {how} failed ({status}, far {far_status})")
    return ns


TCP_FORMS = ("tcp", "tcp-direct-options", "tcp-direct-plain", "pty")


def tcp_rows(t, work, out, rx, big, count, log):
    """ZMODEM send of 64 MB: the stand-in over TCP; `sz` run directly over the same TCP far
    end, on a connection with the stand-in's options and on one with none; the stand-in over
    the pty pair. One of each a round, the order turned every round. Three rows, each
    against the stand-in over TCP: itself over the pty (the line's cost and the relay's
    together), `sz` with the same options (the relay's own cost), `sz` with none (the
    relay's and the options' together)."""
    name = os.path.basename(big)
    head = "ZMODEM throughput over TCP, 64 MB, "
    tail = " (median of the rounds' ratios; quartiles)"
    goal = "within 1%: at least 0.99"
    times = {form: [] for form in TCP_FORMS}
    labels = (head + "against the same over a pty" + tail,
              head + "the stand-in / `sz` run directly on a connection with the stand-in's "
              f"options (no delay, a send buffer of {STANDIN_SEND_BUFFER // 1024} KiB, `sz -w "
              f"{STANDIN_ZMODEM_WINDOW}`): the "
              "relay's own cost" + tail,
              head + "the stand-in / `sz` run directly on a connection with no option set: "
              "the relay and the options" + tail)
    try:
        for i in range(count + 1):
            for which in TCP_FORMS if i % 2 else TCP_FORMS[::-1]:
                for n in os.listdir(rx):
                    os.remove(os.path.join(rx, n))
                if which == "pty":
                    ns = t.pair(["rz", "-b"], rx, lambda: t.dsz("sz", name, cwd=out))
                elif which == "tcp":
                    ns = tcp_send(t, work, out, rx, name)
                else:
                    ns = tcp_send(t, work, out, rx, name, direct=which.split("-")[-1])
                if not filecmp.cmp(big, os.path.join(rx, name), shallow=False):
                    raise RuntimeError(f"over {which}: the file arrived changed")
                if i > 0:  # the first round is a warm-up
                    times[which].append(ns)
    except (RuntimeError, OSError) as err:
        log(f"  TCP: {err}")
        failed = f"not measured: {str(err)[:80]}"
        return [(label, failed, goal, False) for label in labels]
    tcp, options, plain, pty = (times[form] for form in TCP_FORMS)
    log(f"  stand-in over TCP {median(tcp) / 1e6:.1f} ms, sz directly over TCP with the "
        f"stand-in's options {median(options) / 1e6:.1f} ms, with none "
        f"{median(plain) / 1e6:.1f} ms, stand-in over a pty {median(pty) / 1e6:.1f} ms")

    def row(text, anchor, anchor_name):
        ratios = sorted(a / b for a, b in zip(anchor, tcp))
        r = median(ratios)
        return (text, f"{r:.3f} ({quantile(ratios, 0.25):.3f}-{quantile(ratios, 0.75):.3f}; "
                f"{median(tcp) / 1e6:.0f} ms against {anchor_name} {median(anchor) / 1e6:.0f} "
                "ms)", goal, r >= 0.99)

    return [row(labels[0], pty, "the pty's"),
            row(labels[1], options, "`sz` with the options'"),
            row(labels[2], plain, "`sz` with none's")]


def make_file(path, size):
    with open(path, "wb") as f:
        left = size
        while left > 0:
            n = min(left, 1 << 20)
            f.write(os.urandom(n))
            left -= n


def fill_directory(path, count):
    os.makedirs(path, exist_ok=True)
    for i in range(count):
        with open(os.path.join(path, f"other{i:06d}.dat"), "wb") as f:
            f.write(b"x")


# C-Kermit at the far end: its own defaults but for the line (packet length, window and
# prefixing as a peer has them).
FAR_KERMIT = ("set modem type none\nset carrier-watch off\nset line \\&_[1]\nif fail exit 1\n"
              "set flow none\nset parity none\nset file type binary\n"
              "set transfer display none\n")
FAR_KERMIT_SEND = FAR_KERMIT + "set send pathnames off\nsend \\&_[2]\nif fail exit 1\nexit 0\n"
FAR_KERMIT_RECEIVE = (FAR_KERMIT + "set receive pathnames off\nset file collision overwrite\n"
                      "receive\nif fail exit 1\nexit 0\n")


def superk_script(build, device, receive, work):
    """The commands superk hands C-Kermit, as it hands them: superk run once with a kermit on
    PATH that keeps its script and does nothing. None when that fails."""
    fake = os.path.join(work, "kermit-capture")
    os.makedirs(fake, exist_ok=True)
    kept = os.path.join(fake, "receive.ksc" if receive else "send.ksc")
    with open(os.path.join(fake, "kermit"), "w") as f:
        f.write('#!/bin/sh\ncat "$1" > "$BENCH_KERMIT_SCRIPT"\nexit 1\n')
    os.chmod(os.path.join(fake, "kermit"), 0o755)
    state = os.path.join(fake, "state")
    os.makedirs(state, exist_ok=True)
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    env.update(PATH=fake + ":" + env.get("PATH", "/usr/bin:/bin"), KESTRA_COM1=device,
               BENCH_KERMIT_SCRIPT=kept, KESTRA_LOG=os.path.join(state, "transfers.log"),
               XDG_STATE_HOME=state, HOME=state)
    with open(os.path.join(fake, "x.bin"), "wb") as f:
        f.write(b"x")
    args = ["m", "r", "f", fake] if receive else ["m", "s", "f", "x.bin"]
    subprocess.run(["timeout", "30", os.path.join(build, "standins", "superk"), "p1", *args],
                   cwd=fake, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    try:
        with open(kept) as f:
            script = f.read()
    except OSError:
        return None
    return script or None


def kermit_direct_script(receive):
    """What superk hands C-Kermit (protocol_commands.cpp), for running C-Kermit directly, where
    superk_script can't tell."""
    script = ("set modem type none\nset carrier-watch off\nset line \\&_[1]\nif fail exit 1\n"
              "set flow keep\nset parity none\nset file type binary\nset file names literal\n"
              "set transfer display brief\n")
    if receive:
        script += ("set receive pathnames off\nset file collision rename\n"
                   "set file incomplete discard\nreceive\n")
    else:
        script += ("set send pathnames off\n"
                   "for \\%i 2 \\fdim(&_) 1 { add send-list {\\&_[\\%i]} binary }\nsend\n")
    return script + "if fail exit 1\nexit 0\n"


def measure_transfers(build, runs, log, only_tcp=False):
    """Returns the rows of the transfer table and of the growth table, as Markdown lines;
    only_tcp: only the rows over TCP."""
    work = tempfile.mkdtemp(prefix="kestra-bench-transfers-")
    rows, growth = [], []
    t = None

    def measure(table, label, section, log):
        if not only_tcp or section.__name__ == "section_tcp":
            guard(table, label, section, log)
    try:
        t = Transfers(build, work)
        out, rx = os.path.join(work, "out"), os.path.join(work, "rx")
        os.makedirs(out)
        os.makedirs(rx)

        def clear(d):
            for name in os.listdir(d):
                p = os.path.join(d, name)
                shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)

        def check(a, b):
            if not filecmp.cmp(a, b, shallow=False):
                raise RuntimeError(f"{b} differs from {a}")

        small, big = os.path.join(out, "small.bin"), os.path.join(out, "big.bin")
        medium = os.path.join(out, "medium.bin")
        make_file(small, 1024)
        make_file(medium, 4 << 20)
        make_file(big, 64 << 20)

        def send_pairs(label, far_argv, name, direct_argv, standin_args, count, head_start=0.0):
            direct, standin = [], []
            for i in range(count + 1):
                # ABBA: a drift of the machine's load touches both alike.
                for which in ("direct", "standin") if i % 2 else ("standin", "direct"):
                    clear(rx)
                    if which == "direct":
                        ns = t.pair(far_argv, rx, lambda: t.near(direct_argv, out), head_start)
                    else:
                        ns = t.pair(far_argv, rx, lambda: t.dsz(*standin_args, cwd=out),
                                    head_start)
                    check(os.path.join(out, name), os.path.join(rx, name))
                    if i > 0:  # the first of each is a warm-up
                        (direct if which == "direct" else standin).append(ns)
            log(f"  {label}: direct {median(direct) / 1e6:.1f} ms, "
                f"stand-in {median(standin) / 1e6:.1f} ms")
            return direct, standin

        def section_0():
            log("transfers: fixed cost, 1 KB ZMODEM send")
            d, s = send_pairs("1 KB", ["rz", "-b"], "small.bin", ["sz", "-b", "small.bin"],
                              ["sz", "small.bin"], runs)
            diffs = sorted(b - a for a, b in zip(d, s))
            rows.append(("fixed cost of a transfer (1 KB ZMODEM send, median of interleaved pairs)",
                         f"{median(diffs) / 1e6:+.1f} ms ({median(d) / 1e6:.1f} against "
                         f"{median(s) / 1e6:.1f} ms)", "under +10 ms", median(diffs) < 10e6))

        measure(rows, 'transfers: fixed cost, 1 KB ZMODEM send', section_0, log)

        def section_1():
            log("transfers: ZMODEM send, 64 MB")
            # Enough pairs, in ABBA order, that a change of the machine's load does not move the
            # median of the pairs' ratios across the goal: each pair is measured back to back.
            d, s = send_pairs("64 MB", ["rz", "-b"], "big.bin", ["sz", "-b", "big.bin"],
                              ["sz", "big.bin"], max(20, runs))
            ratios = sorted(a / b for a, b in zip(d, s))
            r = median(ratios)
            rows.append(("ZMODEM throughput, 64 MB, stand-in / direct (median of "
                         f"{len(ratios)} ABBA pairs; quartiles)",
                         f"{r:.3f} ({quantile(ratios, 0.25):.3f}-{quantile(ratios, 0.75):.3f})",
                         "at least 0.99", r >= 0.99))

        measure(rows, 'transfers: ZMODEM send, 64 MB', section_1, log)

        def section_tcp():
            log("transfers: ZMODEM send, 64 MB, over TCP and over a pty")
            rows.extend(tcp_rows(t, work, out, rx, big, max(10, runs // 2), log))

        measure(rows, 'transfers: ZMODEM send, 64 MB, over TCP and over a pty', section_tcp, log)

        def section_3():
            log("transfers: YMODEM send, 4 MB, the receiver started 1 s before")
            d, s = send_pairs("YMODEM", ["rb", "-b"], "medium.bin", ["sb", "-k", "medium.bin"],
                              ["sb", "medium.bin"], max(5, runs // 4), head_start=1.0)
            r = median(d) / median(s)
            rows.append(("YMODEM send, receiver started first, stand-in / direct", f"{r:.3f}",
                         "no retry: at least 0.98", r >= 0.98))

        measure(rows, 'transfers: YMODEM send, 4 MB, the receiver started 1 s before', section_3, log)

        def section_4():
            log("transfers: Kermit receive, 4 MB, from C-Kermit")
            script, far_script = os.path.join(work, "receive.ksc"), os.path.join(work, "send.ksc")
            with open(script, "w") as f:
                f.write(superk_script(build, t.line.near, True, work) or kermit_direct_script(True))
            with open(far_script, "w") as f:
                f.write(FAR_KERMIT_SEND)
            direct, standin = [], []
            for i in range(max(5, runs // 4) + 1):
                for which in ("direct", "standin") if i % 2 else ("standin", "direct"):
                    clear(rx)
                    if which == "direct":
                        run = lambda: subprocess.run(
                            ["timeout", "120", "kermit", script, "-Y", "-H", "=", t.line.near],
                            cwd=rx, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode
                    else:
                        run = lambda: t.superk("m", "r", "f", rx, cwd=rx)
                    ns = t.receiver_first(["kermit", far_script, "-Y", "-H", "=", t.line.far,
                                           "medium.bin"], out, run)
                    check(medium, os.path.join(rx, "medium.bin"))
                    if i > 0:
                        (direct if which == "direct" else standin).append(ns)
            log(f"  Kermit: direct {median(direct) / 1e6:.1f} ms, "
                f"stand-in {median(standin) / 1e6:.1f} ms")
            r = median(standin) / median(direct)
            rows.append(("Kermit receive, stand-in / C-Kermit run directly (time)", f"{r:.3f}",
                         "within 5%: at most 1.05", r <= 1.05))

        measure(rows, 'transfers: Kermit receive, 4 MB, from C-Kermit', section_4, log)

        def section_5():
            log("transfers: YMODEM-G receive against a ZMODEM receive, 64 MB")
            zmodem, ymodem_g = [], []
            for i in range(max(5, runs // 4) + 1):
                for which in ("zmodem", "ymodem-g"):
                    clear(rx)
                    if which == "zmodem":
                        ns = t.pair(["sz", "-b", "big.bin"], out, lambda: t.dsz("rz", rx, cwd=rx))
                    else:
                        ns = t.pair(["sb", "-k", "big.bin"], out,
                                    lambda: t.dsz("rb", "-g", rx, cwd=rx))
                    check(big, os.path.join(rx, "big.bin"))
                    if i > 0:
                        (zmodem if which == "zmodem" else ymodem_g).append(ns)
            log(f"  ZMODEM {median(zmodem) / 1e6:.1f} ms, YMODEM-G {median(ymodem_g) / 1e6:.1f} ms")
            r = median(zmodem) / median(ymodem_g)
            rows.append(("YMODEM-G receive, throughput / a ZMODEM receive's", f"{r:.3f}",
                         "streaming, at least 0.95", r >= 0.95))

        measure(rows, 'transfers: YMODEM-G receive against a ZMODEM receive, 64 MB', section_5, log)

        def section_6():
            log("growth: a resume (rz -r) in an empty directory and in one of 100,000 files")
            empty, crowded = os.path.join(work, "empty"), os.path.join(work, "crowded")
            os.makedirs(empty)
            fill_directory(crowded, 100000)
            # The 100,000 files written back first: measured while that went on, the crowded
            # directory's runs waited on its blocks (1.12x to 1.15x, as much as `rz -r` run
            # directly there).
            os.sync()
            with open(medium, "rb") as f:
                half = f.read(2 << 20)
            # The stand-in and `rz -r` run directly, each in both directories, in ABBA rounds:
            # the program's own cost of the crowded directory is the control.
            times = {(how, d): [] for how in ("standin", "direct") for d in (empty, crowded)}
            failed = []
            for i in range(max(40, 2 * runs) + 1):
                for how in ("standin", "direct"):
                    for d in (empty, crowded) if i % 2 else (crowded, empty):
                        partial = os.path.join(d, "medium.bin")
                        if how == "standin":
                            # The stand-in resumes only what a receive of its own cut off
                            # and recorded: a receive cut after 2 MB makes the partial.
                            cut_receive(t, work, build, out, d)
                            if not os.path.exists(partial):
                                failed.append(f"round {i}: the cut receive left no partial")
                                continue
                        else:
                            with open(partial, "wb") as f:
                                f.write(half)
                        if how == "standin":
                            run = lambda: t.dsz("rz", "-r", d, cwd=d)
                        else:
                            run = lambda: t.near(["rz", "-b", "-r"], d)
                        try:
                            ns = t.pair(["sz", "-b", "medium.bin"], out, run)
                            check(medium, partial)
                        except RuntimeError as err:
                            # Counted and told, not the end of the figure.
                            extra = sorted(glob.glob(partial + "*"))
                            size = os.path.getsize(partial) if os.path.exists(partial) else -1
                            failed.append(f"{how} in {os.path.basename(d)}, round {i}: {err}; "
                                          f"medium.bin {size} bytes, "
                                          f"{[os.path.basename(x) for x in extra]}")
                            log("  resume failed: " + failed[-1])
                            ns = None
                        for x in glob.glob(partial + "*"):
                            os.remove(x)
                        if i > 0 and ns is not None:
                            times[(how, d)].append(ns)
            ms = {k: median(v) / 1e6 for k, v in times.items()}
            r = ms[("standin", crowded)] / ms[("standin", empty)]
            control = ms[("direct", crowded)] / ms[("direct", empty)]
            growth.append(("resume (`rz -r`, 2 of 4 MB here) in a directory with 100,000 other files",
                           f"{ms[('standin', crowded)]:.1f} ms against "
                           f"{ms[('standin', empty)]:.1f} ms empty: {r:.2f}x (`rz -r` run directly: "
                           f"{ms[('direct', crowded)]:.1f} against {ms[('direct', empty)]:.1f} ms, "
                           f"{control:.2f}x)" + (f"; {len(failed)} resume(s) failed: "
                                                 f"{'; '.join(failed[:2])}" if failed else ""),
                           "at most 1.1x, every resume whole", r <= 1.1 and not failed))

        measure(growth, 'growth: a resume (rz -r) in an empty directory and in one of 100,000 files', section_6, log)

        def section_7():
            log("growth: names by wildcard before sz starts, 10,000 and 1,000")
            fake = os.path.join(work, "fake")
            os.makedirs(fake)
            shutil.copy(os.path.join(build, "bench-standin"), os.path.join(fake, "sz"))
            stamp = os.path.join(work, "stamp")
            env = dict(t.env, PATH=fake + ":" + os.environ.get("PATH", ""), BENCH_STAMP=stamp)
            many, few = os.path.join(work, "many"), os.path.join(work, "few")
            for d, count in ((many, 10000), (few, 1000)):
                os.makedirs(d)
                for i in range(count):
                    with open(os.path.join(d, f"f{i:05d}.dat"), "wb") as f:
                        f.write(b"x")
            before = {many: [], few: []}
            for i in range(runs + 1):
                for d in (many, few):
                    if os.path.exists(stamp):
                        os.remove(stamp)
                    start = time.monotonic_ns()
                    if t.dsz("sz", "*.dat", cwd=d, env=env) != 0:
                        raise RuntimeError("the wildcard send failed")
                    with open(stamp) as f:
                        began = int(f.read())
                    if i > 0:
                        before[d].append(began - start)
            calls = {}
            for d in (many, few):
                if os.path.exists(stamp):
                    os.remove(stamp)
                trace = os.path.join(work, "calls")
                subprocess.run(["strace", "-c", "-o", trace, os.path.join(t.standins, "dsz.com"),
                                "port", "1", "sz", "*.dat"], cwd=d, env=env,
                               stderr=subprocess.DEVNULL, check=True)
                # The directory's reads (getdents64) serve many names each, and the memory for the
                # growing list is not a name's: both are left out.
                left_out = ("total", "getdents64", "brk", "mmap", "munmap", "mremap")
                with open(trace) as f:
                    counted = [line.split() for line in f if re.match(r"\s*\d", line)]
                calls[d] = sum(int(r[3]) for r in counted if r[-1] not in left_out)
            # To two places: a stray wait4 or poll is not a name's.
            per_name = (calls[many] - calls[few]) / 9000
            marginal = (median(before[many]) - median(before[few])) / 9000
            average = median(before[many]) / 10000
            growth.append(("10,000 names sent by wildcard, before `sz` starts",
                           f"{median(before[many]) / 1e6:.1f} ms (1,000: "
                           f"{median(before[few]) / 1e6:.1f} ms); {per_name:.2f} system calls a "
                           f"name; a name adds {marginal / 1e3:.1f} us, {average / 1e3:.1f} us on "
                           "average", "linear, at most 3 system calls a name (the directory's reads "
                           "and memory aside)", round(per_name, 2) <= 3 and marginal <= 1.5 * average))
        measure(growth, 'growth: names by wildcard before sz starts, 10,000 and 1,000', section_7, log)

    finally:
        if t is not None:
            t.line.close()
        shutil.rmtree(work, ignore_errors=True)
    return rows, growth


def render_transfers(rows, growth):
    lines = ["Transfers over a socat pty pair, lrzsz or C-Kermit at the far end; each "
             "figure against its counterpart measured in the same run, interleaved "
             "(medians).\n",
             "| figure | measured | goal | met |", "|---|---|---|---|"]
    for label, measured, goal, met in rows + growth:
        lines.append(f"| {label} | {measured} | {goal} | {'yes' if met else 'no'} |")
    return "\n".join(lines) + "\n"
