"""Transfers as a user gets them: over a paced line (a serial line's capacity, B bytes a second
each way) against that capacity, and over a plain socat pty pair many times over, stalls and
false results counted.

The paced line is two socat pty pairs with bench-pacer (pacer.c) between their inner ends:
the near end, where the stand-in or the protocol program run directly works, and the far
end, where the peer works. Every row runs on a line of its own, the rows at the same time
(the line, not the processor, sets their pace); within a row the stand-in and the program
run directly take turns on the same line.

Nothing a stand-in runs has a preloaded library: a stand-in works on the line as a user has
it. lrzsz elsewhere (at the far end, and run directly at the near end for the figure a stand-in
is set against) has noflush.cpp preloaded, and only that: it stands for lrzsz on a UART,
where tcdrain waits until the bytes have left and a tcflush right after can no longer take
them back. On a pty tcdrain does not wait, and lrzsz's own flushes drop bytes that a UART
would have sent (`rb` run directly here loses its last ACK and the sender waits for it).

The rows over TCP have the pacer listen on 127.0.0.1 in place of the near pty pair, one call
at a time: the stand-in calls it (KESTRA_COM1=tcp:127.0.0.1:PORT), or calls a telnet bridge
in front of it (telnet_bridge.py), and the far end is as in the row over the pty. Only the
stand-in runs there, and its figure is set against its own over the pty in the same run.

Used by bench.py (measure_paced, measure_reliability).
"""

import filecmp
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

import transfers

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


median = transfers.median


def wait_for(paths):
    for _ in range(200):
        if all(os.path.exists(p) for p in paths):
            return
        time.sleep(0.025)
    raise RuntimeError(f"socat made no pty pair: {paths}")


class Line:
    """A line between a near and a far end: a socat pty pair, paced when rate is given."""

    def __init__(self, work, rate=None, pacer=None, limit=None, tcp=False, telnet=False):
        """tcp: the near end is the pacer's TCP side (tcp:127.0.0.1:PORT, one call at a time)
        instead of a pty; telnet: a telnet bridge (telnet_bridge.py) stands in front of it,
        and the near end is telnet:127.0.0.1:PORT."""
        os.makedirs(work, exist_ok=True)
        self.near = os.path.join(work, "near")
        self.far = os.path.join(work, "far")
        self.rate = rate
        self.procs = []
        self.pacer = None
        self.relayed = ""
        self.tcp = tcp or telnet
        if self.tcp:
            inner_far = os.path.join(work, "inner-far")
            self.procs.append(self._socat(inner_far, self.far))
            wait_for([inner_far, self.far])
            self.pacer = subprocess.Popen([pacer, str(rate), "tcp-listen:0", inner_far],
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                          text=True)
            self.port = int(self.pacer.stdout.readline())
            self.near = f"tcp:127.0.0.1:{self.port}"
            if telnet:
                bridge = subprocess.Popen(
                    ["/usr/bin/python3", os.path.join(HERE, "telnet_bridge.py"),
                     f"127.0.0.1:{self.port}"], stdout=subprocess.PIPE,
                    stderr=subprocess.DEVNULL, text=True)
                self.procs.append(bridge)
                self.near = f"telnet:127.0.0.1:{int(bridge.stdout.readline())}"
            return
        if rate is None:
            self.procs.append(self._socat(self.near, self.far))
            wait_for([self.near, self.far])
            return
        inner_near, inner_far = os.path.join(work, "inner-near"), os.path.join(work, "inner-far")
        # socat's own buffer kept small: what a sender runs ahead of the line waits in the
        # ptys' buffers, as in a serial driver's.
        self.procs.append(self._socat(self.near, inner_near))
        self.procs.append(self._socat(inner_far, self.far))
        wait_for([self.near, inner_near, inner_far, self.far])
        self.pacer = subprocess.Popen([pacer, str(rate), inner_near, inner_far,
                                       *([str(limit)] if limit else [])],
                                      stderr=subprocess.PIPE, text=True)

    @staticmethod
    def _socat(a, b):
        return subprocess.Popen(["socat", "-b", "512", f"pty,raw,echo=0,link={a}",
                                 f"pty,raw,echo=0,link={b}"], stderr=subprocess.DEVNULL)

    def drain(self):
        """Both ends in raw mode, what waits in their input dropped (the line is quiet)."""
        if self.tcp:
            self._drain_call()
        for path in (self.far,) if self.tcp else (self.far, self.near):
            transfers.quiet(path)

    def _drain_call(self):
        """A call to the pacer that takes what waited for the near end and hangs up, as the
        read of a pty's near end does."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as call:
            call.settimeout(0.1)
            try:
                while call.recv(65536):
                    pass
            except socket.timeout:
                pass

    @staticmethod
    def start(end, argv, cwd, env, limit):
        """Starts argv with the line's end as its standard input and output, or with none
        (end None) for a program that opens the line itself (a stand-in, C-Kermit)."""
        fd = os.open(end, os.O_RDWR | os.O_NOCTTY) if end else subprocess.DEVNULL
        p = subprocess.Popen(["timeout", str(limit), *argv], cwd=cwd, stdin=fd,
                             stdout=fd if end else subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=env)
        if end:
            os.close(fd)
        return p

    def close(self):
        if self.pacer is not None:
            self.pacer.send_signal(signal.SIGTERM)
            self.relayed = (self.pacer.communicate()[1] or "").strip()
            self.pacer = None
        for p in self.procs:
            p.kill()
            p.wait()
        self.procs = []


class Ends:
    """Runs one transfer: the far end first, then the near end; times from the near end's
    start until both have ended."""

    def __init__(self, build, work, line):
        self.standins = os.path.join(build, "standins")
        self.line = line
        state = os.path.join(work, "state")
        os.makedirs(state, exist_ok=True)
        self.log = os.path.join(state, "transfers.log")
        base = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        # The stand-ins' log and state stay in this run's own directory.
        self.near_env = dict(base, KESTRA_COM1=line.near, KESTRA_LOG=self.log,
                             XDG_STATE_HOME=state, HOME=state)
        # lrzsz at the far end stands for lrzsz on a UART, where tcdrain waits until the
        # bytes have left and the tcflush after it drops only stale input (noflush.cpp).
        self.far_env = dict(base, LD_PRELOAD=os.path.join(build, "bench-noflush.so"),
                            HOME=state)
        # A stand-in at the far end (jmodem, which has no other program) is a stand-in too.
        far_state = os.path.join(state, "far")
        os.makedirs(far_state, exist_ok=True)
        self.far_standin_env = dict(base, KESTRA_COM1=line.far, HOME=far_state,
                                    KESTRA_LOG=os.path.join(far_state, "transfers.log"),
                                    XDG_STATE_HOME=far_state)
        self.direct_env = dict(self.far_env, KESTRA_LOG=self.log, XDG_STATE_HOME=state)

    def standin(self, program, *args):
        return [os.path.join(self.standins, program), *args]

    def run(self, far_argv, far_cwd, near_argv, near_cwd, head_start=0.5, limit=600,
            near_on_line=True, direct=False, near_first=False, far_grace=None):
        """near_on_line: the near program speaks on its standard input and output (lrzsz run
        directly); else it opens the line itself (a stand-in, C-Kermit). direct: the near
        program is one run directly, not a stand-in. The clock starts with the end started
        second (the far end's, near_first), after head_start. far_grace: how long the far end
        may go on after the near end has ended (None: as long as it takes)."""
        self.line.drain()

        def start_far():
            env = self.far_standin_env if far_argv[0].startswith(self.standins) else self.far_env
            return self.line.start(self.line.far if far_on_line(far_argv) else None, far_argv,
                                   far_cwd, env, limit)

        def start_near():
            env = self.direct_env if direct and far_on_line(near_argv) else self.near_env
            return self.line.start(self.line.near if near_on_line else None, near_argv,
                                   near_cwd, env, limit)

        first, second = (start_near, start_far) if near_first else (start_far, start_near)
        a = first()
        time.sleep(head_start)
        t = time.monotonic()
        b = second()
        near, far = (a, b) if near_first else (b, a)
        status = near.wait()
        try:
            far_status = far.wait(timeout=far_grace)
        except subprocess.TimeoutExpired:
            far.terminate()  # timeout hands SIGTERM on to the program
            far.wait()
            far_status = "hung"
        return time.monotonic() - t, status, far_status

    def last_result(self):
        """The result field of the transfer log's last line, '' when there is none."""
        try:
            with open(self.log, errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            return ""
        return lines[-1].split("\t")[-1] if lines else ""


def kermit_scripts(build, work, device):
    """C-Kermit's scripts: the far end's (its defaults otherwise, as a peer would have them)
    and, with a device, the near end's run directly (what superk hands C-Kermit, taken from
    superk)."""
    scripts = {
        "far-send": transfers.FAR_KERMIT_SEND,
        "far-receive": transfers.FAR_KERMIT_RECEIVE,
    }
    if device is not None:
        scripts["near-send"] = transfers.superk_script(build, device, False, work) \
            or transfers.kermit_direct_script(False)
        scripts["near-receive"] = transfers.superk_script(build, device, True, work) \
            or transfers.kermit_direct_script(True)
    paths = {}
    for name, text in scripts.items():
        paths[name] = os.path.join(work, name + ".ksc")
        with open(paths[name], "w") as f:
            f.write(text)
    return paths


def kermit(script, *args):
    return ["kermit", script, "-Y", "-H", "=", *args]


def protocol_rows(ends, scripts, name):
    """Each protocol's row: label, then for the stand-in and for the program run directly the
    far end's command, the near end's, whether the near program speaks on the line as its
    standard input and output, and the direction ('send': the near end sends)."""
    line = ends.line.near
    dsz = lambda *a: ends.standin("dsz.com", "port", "1", *a)  # noqa: E731
    superk = lambda *a: ends.standin("superk", "p1", *a)  # noqa: E731
    rx = "."
    return {
        "zmodem-send": ("ZMODEM send", "send",
                        (["rz", "-b"], dsz("sz", name), False),
                        (["rz", "-b"], ["sz", "-b", name], True), "`sz` -> `rz`"),
        "zmodem-receive": ("ZMODEM receive", "receive",
                           (["sz", "-b", name], dsz("rz", rx), False),
                           (["sz", "-b", name], ["rz", "-b"], True), "`sz` -> `rz`"),
        "ymodem-send": ("YMODEM send", "send",
                        (["rb", "-b"], dsz("sb", name), False),
                        (["rb", "-b"], ["sb", "-k", name], True), "`sb` -> `rb`"),
        "ymodem-receive": ("YMODEM receive", "receive",
                           (["sb", "-k", name], dsz("rb", rx), False),
                           (["sb", "-k", name], ["rb", "-b"], True), "`sb` -> `rb`"),
        "ymodem-g-receive": ("YMODEM-G receive", "receive",
                             (["sb", "-k", name], dsz("rb", "-g", rx), False),
                             (["sb", "-k", name], ["rb", "-b"], True),
                             "`sb` -> `rb` (plain YMODEM: lrzsz has no YMODEM-G receiver)"),
        "kermit-send": ("Kermit send (C-Kermit at the far end)", "send",
                        (kermit(scripts.get("far-receive", ""), ends.line.far),
                         superk("m", "s", "f", name), False),
                        (kermit(scripts.get("far-receive", ""), ends.line.far),
                         kermit(scripts.get("near-send", ""), line, name), False),
                        "C-Kermit with superk's commands"),
        "kermit-receive": ("Kermit receive (C-Kermit at the far end)", "receive",
                           (kermit(scripts.get("far-send", ""), ends.line.far, name),
                            superk("m", "r", "f", rx), False),
                           (kermit(scripts.get("far-send", ""), ends.line.far, name),
                            kermit(scripts.get("near-receive", ""), line), False),
                           "C-Kermit with superk's commands"),
        # JModem has no other program here: the jmodem stand-in at both ends, against
        # ZMODEM's figure in the same run.
        "jmodem-send": ("JModem send", "send",
                        (ends.standin("jmodem", "r1" + name), ends.standin("jmodem", "s1" + name),
                         False), None, "ZMODEM send, this run"),
        "jmodem-receive": ("JModem receive", "receive",
                           (ends.standin("jmodem", "s1" + name),
                            ends.standin("jmodem", "r1" + name), False), None,
                           "ZMODEM receive, this run"),
    }


ROWS = ["line", "zmodem-send", "zmodem-receive", "ymodem-send", "ymodem-receive",
        "ymodem-g-receive", "kermit-send", "kermit-receive", "jmodem-send", "jmodem-receive",
        "zmodem-send-5mb", "jmodem-send-5mb", "jmodem-receive-5mb"]
# Rows of their own size (the others take --paced-size), and the row they run as; at 5 MB
# only the stand-ins run.
SIZED = {"zmodem-send-5mb": (5 << 20, "zmodem-send"), "jmodem-send-5mb": (5 << 20, "jmodem-send"),
         "jmodem-receive-5mb": (5 << 20, "jmodem-receive")}
# Rows of the stand-in over the paced line's TCP side (the pacer listening, the stand-in
# calling it; the far end on its pty as in the row over the pty), each set against the
# stand-in's figure of the row it runs as, in the same run; and the same through a telnet
# bridge in front of the pacer. The programs run directly cannot speak TCP: only the
# stand-in runs.
OVER_TCP = {f"{kind}-tcp": kind for kind in
            ("zmodem-send", "zmodem-receive", "ymodem-send", "ymodem-receive",
             "ymodem-g-receive", "kermit-send", "kermit-receive", "jmodem-send",
             "jmodem-receive")}
OVER_TELNET = {f"{kind}-telnet": kind for kind in ("zmodem-send", "zmodem-receive")}
ROWS += [*OVER_TCP, *OVER_TELNET]


# The far ends that open the line themselves (C-Kermit, a stand-in) take no standard input
# from it.
def far_on_line(argv):
    return argv[0] != "kermit" and "/standins/" not in argv[0]


def raw_row(line, size, rate):
    """The line on its own: size bytes written at the near end, read at the far end."""
    line.drain()
    data = os.urandom(size)
    w = os.open(line.near, os.O_RDWR | os.O_NOCTTY)
    r = os.open(line.far, os.O_RDWR | os.O_NOCTTY)
    got = bytearray()

    def read():
        while len(got) < size:
            chunk = os.read(r, 65536)
            if not chunk:
                break
            got.extend(chunk)

    reader = threading.Thread(target=read)
    t = time.monotonic()
    reader.start()
    view = memoryview(data)
    while view:
        view = view[os.write(w, view):]
    reader.join(timeout=size / rate * 2 + 30)
    seconds = time.monotonic() - t
    os.close(w)
    os.close(r)
    if bytes(got) != data:
        raise RuntimeError("the paced line changed or lost bytes")
    return seconds


def measure_paced(build, rate, size, rounds, log, which=None):
    """Rows of payload bytes a second over the line's capacity, stand-in and direct."""
    work = tempfile.mkdtemp(prefix="kestra-bench-paced-")
    pacer = os.path.join(build, "bench-pacer")
    results, errors, threads, lines, notes = {}, [], [], [], []
    name = "payload.bin"
    try:
        sources = {}
        for n in {size, *(v[0] for v in SIZED.values())}:
            sources[n] = os.path.join(work, f"payload-{n}.bin")
            transfers.make_file(sources[n], n)

        def row(key):
            row_size, kind = SIZED.get(key, (size, key))
            over = "tcp" if key in OVER_TCP else "telnet" if key in OVER_TELNET else None
            kind = OVER_TCP.get(key) or OVER_TELNET.get(key) or kind
            source = sources[row_size]
            try:
                base = os.path.join(work, key)
                out, rx = os.path.join(base, "out"), os.path.join(base, "rx")
                os.makedirs(out)
                os.makedirs(rx)
                line = Line(os.path.join(base, "line"), rate, pacer, tcp=over == "tcp",
                            telnet=over == "telnet")
                lines.append(line)
                if key == "line":
                    results[key] = [raw_row(line, size, rate) for _ in range(rounds)]
                    return
                ends = Ends(build, base, line)
                if not kind.startswith("kermit"):
                    scripts = {}
                elif over:
                    # Only the far end's: the stand-in is the only near end here.
                    scripts = kermit_scripts(build, base, None)
                else:
                    scripts = kermit_scripts(build, base, line.near)
                label, direction, standin, direct, _ = protocol_rows(ends, scripts, name)[kind]
                if over:
                    label += " over TCP" if over == "tcp" else " over telnet"
                times = {"standin": [], "direct": [], "size": row_size}
                for i in range(rounds if row_size == size else 1):
                    order = ("standin", "direct") if i % 2 == 0 else ("direct", "standin")
                    for how in ("standin",) if over else order:
                        if how == "direct" and (direct is None or row_size != size):
                            continue
                        far_argv, near_argv, on_line = standin if how == "standin" else direct
                        for d in (out, rx):
                            for n in os.listdir(d):
                                os.remove(os.path.join(d, n))
                        shutil.copyfile(source, os.path.join(out, name))
                        sending = direction == "send"
                        far_cwd, near_cwd = (rx, out) if sending else (out, rx)
                        seconds, status, far_status = ends.run(
                            far_argv, far_cwd, near_argv, near_cwd, far_grace=30,
                            head_start=1.0 if kind == "ymodem-send" else 0.5,
                            limit=int(row_size / rate * 3 + 120), near_on_line=on_line,
                            direct=how == "direct",
                            # C-Kermit drops what waits on the line when it starts to receive:
                            # a sender started first would wait out its timeout.
                            near_first=kind == "kermit-receive")
                        arrived = os.path.join(rx, name)
                        if status != 0 or not os.path.exists(arrived) or \
                                not filecmp.cmp(source, arrived, shallow=False):
                            raise RuntimeError(f"{label}, {how}: failed (status {status}, far "
                                               f"{far_status})")
                        if far_status != 0:
                            # Arrived, but the far end waited on: its time counts, and the row
                            # says so.
                            notes.append(f"{label}, {'stand-in' if how == 'standin' else how}: "
                                         f"the far end was still waiting 30 s after the near "
                                         f"end had ended ({far_status})")
                        times[how].append(seconds)
                        log(f"  paced {rate} B/s, {label}, {row_size} bytes, {how}: "
                            f"{seconds:.2f} s, {row_size / seconds / rate:.3f} of the line")
                results[key] = times
            except (RuntimeError, OSError) as err:
                errors.append(f"{key}: {err}")
                log(f"  paced {rate} B/s, {key}: {err}")

        keys = ROWS
        if which:
            # A row over TCP or telnet is set against its row over the pty: that runs too.
            wanted = set(which) | {OVER_TCP.get(k) or OVER_TELNET.get(k) for k in which}
            keys = [k for k in keys if k in wanted]
        log(f"paced line: {rate} B/s, {size} bytes, {rounds} round(s), rows {', '.join(keys)}")
        for key in keys:
            threads.append(threading.Thread(target=row, args=(key,)))
            threads[-1].start()
        for thread in threads:
            thread.join()
    finally:
        for line in lines:
            line.close()
        shutil.rmtree(work, ignore_errors=True)
    return {"rate": rate, "size": size, "rounds": rounds, "results": results, "errors": errors,
            "notes": notes}


RELIABILITY = [
    # kind, label, share of the count, far end, near stand-in's arguments, direction
    ("zmodem-send", "ZMODEM sends", 1.0, ["rz", "-b"], ["sz", "payload.bin"], "send"),
    ("zmodem-receive", "ZMODEM receives", 1.0, ["sz", "-b", "payload.bin"], ["rz", "."],
     "receive"),
    ("ymodem-send", "YMODEM sends", 0.5, ["rb", "-b"], ["sb", "payload.bin"], "send"),
    ("ymodem-receive", "YMODEM receives", 0.5, ["sb", "-k", "payload.bin"], ["rb", "."],
     "receive"),
    ("ymodem-g-receive", "YMODEM-G receives", 0.5, ["sb", "-k", "payload.bin"],
     ["rb", "-g", "."], "receive"),
]


def measure_reliability(build, count, size, log, lanes=3):
    """count ZMODEM sends and receives and count/2 of each YMODEM kind through dsz.com over
    socat pty pairs (each kind on lanes pairs of its own, all at the same time), with the
    stall watch as a user has it: each run's time, and whether the stand-in's result (its
    status and its log's line) says what happened to the file."""
    work = tempfile.mkdtemp(prefix="kestra-bench-reliability-")
    results, lines, threads = {}, [], []
    name = "payload.bin"
    try:
        source = os.path.join(work, name)
        transfers.make_file(source, size)

        def kind(key, label, share, far_argv, near_args, direction, lane, runs):
            base = os.path.join(work, f"{key}-{lane}")
            out, rx = os.path.join(base, "out"), os.path.join(base, "rx")
            os.makedirs(out)
            os.makedirs(rx)
            line = Line(os.path.join(base, "line"))
            lines.append(line)
            ends = Ends(build, base, line)
            near_argv = ends.standin("dsz.com", "port", "1", *near_args)
            shutil.copyfile(source, os.path.join(out, name))
            r = results[key]
            for i in range(runs):
                for n in os.listdir(rx):
                    os.remove(os.path.join(rx, n))
                if os.path.exists(ends.log):
                    os.remove(ends.log)
                sending = direction == "send"
                seconds, status, far_status = ends.run(
                    far_argv, rx if sending else out, near_argv, out if sending else rx,
                    head_start=1.0 if key == "ymodem-send" else 0.2, limit=300,
                    near_on_line=False, far_grace=60)
                arrived_path = os.path.join(rx, name)
                arrived = os.path.exists(arrived_path) and \
                    filecmp.cmp(source, arrived_path, shallow=False)
                result = ends.last_result()
                reported = status == 0 and result in ("sent", "received")
                r["times"].append(seconds)
                if not arrived:
                    r["failed"].append(f"run {i + 1}: status {status}, far {far_status}, "
                                       f"'{result}'")
                if reported != arrived:
                    r["false"].append(f"run {i + 1}: {'arrived' if arrived else 'lost'}, "
                                      f"status {status}, '{result}' ({seconds:.1f} s)")
                if seconds > 5 or not arrived or reported != arrived:
                    log(f"  {label}, run {i + 1}: {seconds:.2f} s, status {status}, far "
                        f"{far_status}, '{result}', {'arrived' if arrived else 'lost'}")

        def guarded(*args):
            try:
                kind(*args)
            except (RuntimeError, OSError) as err:
                results[args[0]]["error"] = str(err)
                log(f"  {args[1]}: {err}")

        log(f"reliability: {count} ZMODEM sends and receives, {max(1, round(count / 2))} of "
            f"each YMODEM kind, {size} bytes, over socat pty pairs")
        for spec in RELIABILITY:
            results[spec[0]] = {"label": spec[1], "times": [], "failed": [], "false": []}
            runs = max(1, round(count * spec[2]))
            for lane in range(lanes):
                share = runs // lanes + (1 if lane < runs % lanes else 0)
                if share:
                    threads.append(threading.Thread(target=guarded, args=(*spec, lane, share)))
                    threads[-1].start()
        for thread in threads:
            thread.join()
    finally:
        for line in lines:
            line.close()
        shutil.rmtree(work, ignore_errors=True)
    for r in results.values():
        # A stall is a wait for a timeout: over twice the median, and a second over it, so
        # that a hiccup of the machine in a run of some milliseconds is none. The median is
        # that of the faster half: with half the runs stalled, the median of all is a stall.
        times = sorted(r["times"])
        m = median(times[:max(1, (len(times) + 1) // 2)])
        r["reference"] = m
        r["stalls"] = [t for t in r["times"] if t > 2 * m and t > m + 1]
    return results


# Each row's goal: (text, test of the stand-in's figure s against the direct one's d), both
# figures of the line's capacity.
GOALS = {
    "zmodem-send": ("as `sz` run directly, within 1%", lambda s, d: s >= 0.99 * d),
    "zmodem-receive": ("as `rz` run directly, within 1%", lambda s, d: s >= 0.99 * d),
    "ymodem-send": ("as `sb` run directly, within 1%", lambda s, d: s >= 0.99 * d),
    "ymodem-receive": ("at least 0.98 of the line", lambda s, d: s >= 0.98),
    "ymodem-g-receive": ("ahead of `sb` -> `rb`", lambda s, d: s > d),
    "kermit-send": ("at least 0.92 of the line", lambda s, d: s >= 0.92),
    "kermit-receive": ("as C-Kermit run directly, within 1%", lambda s, d: s >= 0.99 * d),
}


def render_paced(paced):
    rate, size = paced["rate"], paced["size"]
    bps = rate * 10
    lines = [f"Over a paced line: at most {rate:,} bytes a second each way ({bps:,} bps, 8N1), "
             f"{size:,} bytes of random data; payload bytes a second over {rate:,}, the "
             "stand-in and the program run directly taking turns on the same line "
             f"({paced['rounds']} round(s), medians), every row on a line of its own, the rows "
             "at the same time. The clock runs from the start of the end that starts second "
             "(the receiver waits first) to the end of both.\n",
             "| row | stand-in | run directly | run directly is, or beside it | goal | met |",
             "|---|---|---|---|---|---|"]
    results = paced["results"]
    if "line" in results:
        f = size / median(results["line"]) / rate
        lines.append(f"| the line itself (bytes written at one end, read at the other) | "
                     f"{f:.3f} | | | at least 0.995: the pacer is not the bottleneck | "
                     f"{'yes' if f >= 0.995 else 'no'} |")
    names = {"zmodem-send": ("ZMODEM send", "`sz` -> `rz`"),
             "zmodem-receive": ("ZMODEM receive", "`sz` -> `rz`"),
             "ymodem-send": ("YMODEM send", "`sb` -> `rb`"),
             "ymodem-receive": ("YMODEM receive", "`sb` -> `rb`"),
             "ymodem-g-receive": ("YMODEM-G receive", "`sb` -> `rb` (plain YMODEM)"),
             "kermit-send": ("Kermit send, C-Kermit at the far end",
                             "C-Kermit with superk's commands"),
             "kermit-receive": ("Kermit receive, C-Kermit at the far end",
                                "C-Kermit with superk's commands"),
             "jmodem-send": ("JModem send, jmodem at the far end", "zmodem-send"),
             "jmodem-receive": ("JModem receive, jmodem at the far end", "zmodem-receive"),
             "zmodem-send-5mb": ("ZMODEM send, 5 MiB", None),
             "jmodem-send-5mb": ("JModem send, 5 MiB", "zmodem-send-5mb"),
             "jmodem-receive-5mb": ("JModem receive, 5 MiB", "zmodem-send-5mb")}

    def figure(key, how):
        r = results.get(key)
        if not r or not r.get(how):
            return None
        return r["size"] / median(r[how]) / rate

    for key, (label, direct) in names.items():
        if key not in results:
            continue
        s = figure(key, "standin")
        if key in GOALS:
            d = figure(key, "direct")
            goal, test = GOALS[key]
            lines.append(f"| {label} | {s:.3f} | {d:.3f} | {direct} | {goal} | "
                         f"{'yes' if test(s, d) else 'no'} |")
        else:
            # No other program: beside ZMODEM's stand-in figure of the same size, this run.
            z = figure(direct, "standin") if direct else None
            zlabel = names[direct][0] if direct else ""
            lines.append(f"| {label} | {s:.3f} | | "
                         f"{f'{zlabel} through dsz.com: {z:.3f}' if z else ''} | "
                         "none: the line's capacity and ZMODEM's beside it | |")
    between = {"tcp": "the stand-in calls the pacer (`tcp:127.0.0.1:PORT`)",
               "telnet": "the stand-in calls a telnet bridge (`telnet:127.0.0.1:PORT`; "
                         "telnet_bridge.py, as a Wi-Fi modem or serial server), which calls "
                         "the pacer"}
    for over, rows in (("tcp", OVER_TCP), ("telnet", OVER_TELNET)):
        for key, kind in rows.items():
            if key not in results:
                continue
            s, p = figure(key, "standin"), figure(kind, "standin")
            name = "TCP" if over == "tcp" else "telnet"
            label = f"{names.get(kind, (kind,))[0]} over {name}"
            against = (f"the stand-in over the paced pty: {p:.3f}; {name}/pty {s / p:.3f}"
                       if p else "the stand-in over the paced pty: not measured")
            lines.append(f"| {label}: {between[over]} | {s:.3f} | | {against} | "
                         f"within 1% of the same over the paced pty | "
                         f"{'yes' if p and s >= 0.99 * p else 'no'} |")
    for err in paced["errors"]:
        lines.append(f"| {err} | not measured | | | | no |")
    if paced.get("notes"):
        lines.append("")
        lines += [f"- {n}" for n in paced["notes"]]
    return "\n".join(lines) + "\n"


def render_reliability(results, size):
    lines = [f"Again and again over a socat pty pair: dsz.com at the near end with nothing "
             f"preloaded, lrzsz at the far end, {size:,} bytes each; a stall is a run that took "
             "over twice the median of the faster half of its kind's runs (the median when none "
             "stalls; and a second more than it); a false result is one whose status and log line say other "
             "than what happened to the file (arrived whole or not).\n",
             "| transfers | runs | median, s | longest, s | stalls | lost | false results | "
             "met (no stall, none lost or false) |",
             "|---|---|---|---|---|---|---|---|"]
    for key, *_ in RELIABILITY:
        if key not in results:
            continue
        r = results[key]
        bad = r["stalls"] or r["failed"] or r["false"] or "error" in r
        lines.append(f"| {r['label']} | {len(r['times'])} | {median(r['times']):.2f} | "
                     f"{max(r['times'], default=float('nan')):.2f} | {len(r['stalls'])} | "
                     f"{len(r['failed'])} | {len(r['false'])} | {'no' if bad else 'yes'} |")
    notes = [f"{results[k]['label']}: {x}" for k, *_ in RELIABILITY if k in results
             for x in (results[k]["false"][:3] + ([results[k]["error"]]
                                                  if "error" in results[k] else []))]
    if notes:
        lines.append("")
        lines += [f"- {n}" for n in notes]
    return "\n".join(lines) + "\n"
