#!/usr/bin/env python3
"""Measures kestra, dialog --menu, whiptail --menu and the floor in 80x25 pseudo-terminals.

Started by bench/run.sh, which builds kestra first. Compiles the driver, the floor and the
transfer stand-in into the build directory, makes the fixtures, runs every measurement
interleaved (one run of each program in turn), prints one table and writes it to
bench/results.md and into bench/README.md.
"""

import argparse
import datetime
import fcntl
import glob
import os
import platform
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import threading
import termios
import time

import paced
import transfers

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

MENU_TEXT = "Choose a transfer"
MENU_ITEMS = ["S", "Single-file transfer", "B", "Batch transfer",
              "F", "Recovery of an interrupted receive", "Q", "Quit"]
PEER_MARKER = "Cancel"      # dialog and whiptail draw their buttons last
KESTRA_MARKER = "\\e8"      # every painted screen image ends by restoring the cursor
PEER_KEY = "\\eOB"          # Down, as an xterm in keypad mode sends it
BATCH_SCREEN = "batch.bsv"  # the screen of the batch menu, shown by the key B


# ---------------------------------------------------------------- fixtures

def box_screen(title, lines, footer):
    """A screen image: 7-byte header (0xFD, segment 0xB800, offset 0, length 4000), 2000 cells."""
    frame, text, key, head = 0x1B, 0x17, 0x1F, 0x1E
    cells = [[(0x20, text) for _ in range(80)] for _ in range(25)]

    def put(row, column, s, attribute):
        for i, ch in enumerate(s):
            cells[row][column + i] = (ch if isinstance(ch, int) else ord(ch), attribute)

    put(0, 0, [0xC9] + [0xCD] * 78 + [0xBB], frame)
    for row in range(1, 24):
        put(row, 0, [0xBA], frame)
        put(row, 79, [0xBA], frame)
    put(24, 0, [0xC8] + [0xCD] * 78 + [0xBC], frame)
    put(2, 0, [0xCC] + [0xCD] * 78 + [0xB9], frame)
    put(1, (80 - len(title)) // 2, title, head)
    for i, (k, description) in enumerate(lines):
        put(5 + 2 * i, 8, k, key)
        put(5 + 2 * i, 16, description, text)
    put(22, (80 - len(footer)) // 2, footer, head)
    image = bytearray()
    for row in cells:
        for ch, attribute in row:
            image += bytes([ch, attribute])
    return bytes([0xFD, 0x00, 0xB8, 0x00, 0x00]) + len(image).to_bytes(2, "little") + image


def make_fixtures(build, fixture):
    os.makedirs(fixture, exist_ok=True)
    # Nine fields, one a line: port, screen style, receive dir, upload flag, upload dir,
    # DSZ receive dir, DSZ path flag, home dir, stage dir.
    fields = ["1", "0", "in/", "NO", "up/", "dszin/", "YES", ".", "stage"]
    with open(os.path.join(fixture, "param.dat"), "wb") as f:
        f.write("".join(field + "\r\n" for field in fields).encode())
    shipped = os.path.join(build, "screens", "image")
    if all(os.path.exists(os.path.join(shipped, n)) for n in ("TTYPE.BSV", "single.bsv")):
        for name in ("TTYPE.BSV", "single.bsv", "batch.bsv"):
            if os.path.exists(os.path.join(shipped, name)):
                shutil.copyfile(os.path.join(shipped, name), os.path.join(fixture, name))
        source = "screens/ (built)"
    else:
        screens = {
            "TTYPE.BSV": box_screen("KESTRA  serial file transfers", [
                ("S", "Single-file transfer (JModem, SuperK)"),
                ("B", "Batch transfer (Lynx, BiModem, SuperK, DSZ, CModem)"),
                ("F", "Recovery of an interrupted receive"),
                ("Esc", "Quit")], "Press S, B, F or Esc"),
            "single.bsv": box_screen("Single-file transfer", [
                ("A  B", "JModem receive, send"),
                ("C  D", "SuperK receive, send"),
                ("E  F", "SuperK receive, send (mode m)"),
                ("Esc", "Quit")], "Press A to F or Esc"),
        }
        for name, image in screens.items():
            with open(os.path.join(fixture, name), "wb") as f:
                f.write(image)
        source = "bench/ (own fixtures)"
    shutil.copy(os.path.join(build, "bench-standin"), os.path.join(fixture, "jmodem"))
    return source


def compile_tools(build):
    def run(*command):
        subprocess.run(command, check=True)
    run("g++", "-std=c++20", "-O2", "-Wall", "-Wextra", os.path.join(HERE, "driver.cpp"),
        "-o", os.path.join(build, "bench-driver"))
    run("cc", "-O2", "-Wall", "-Wextra", os.path.join(HERE, "standin.c"),
        "-o", os.path.join(build, "bench-standin"))
    run("cc", "-O2", "-Wall", "-Wextra", os.path.join(HERE, "pacer.c"),
        "-o", os.path.join(build, "bench-pacer"))
    # For the far end's lrzsz only, where it stands for a peer behind a UART (paced.py).
    run("g++", "-std=c++20", "-O2", "-shared", "-fPIC",
        os.path.join(ROOT, "standins", "tests", "noflush.cpp"), "-o",
        os.path.join(build, "bench-noflush.so"), "-ldl")


def compile_floor(build, screen, answer, file_answer):
    header = os.path.join(build, "floor_screen.h")
    with open(header, "w") as f:
        for name, data in (("floor_screen", screen), ("floor_answer", answer),
                           ("floor_file_answer", file_answer or b"\0")):
            f.write(f"static const unsigned char {name}[] = {{\n")
            for i in range(0, len(data), 16):
                f.write(",".join(str(b) for b in data[i:i + 16]) + ",\n")
            f.write("};\n")
    subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-I", build, os.path.join(HERE, "floor.c"),
                    "-o", os.path.join(build, "bench-floor")], check=True)
    # The same floor linked statically: no loader at all, what kestra's start is measured
    # against beside the dynamic one.
    subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-static", "-I", build,
                    os.path.join(HERE, "floor.c"), "-o", os.path.join(build, "bench-floor-static")],
                   check=True)


# ---------------------------------------------------------------- running

class Bench:
    def __init__(self, build, fixture):
        self.driver = os.path.join(build, "bench-driver")
        self.fixture = fixture
        self.stamp = os.path.join(fixture, "stamp")
        self.env = {"TERM": "xterm", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "HOME": fixture,
                    "PATH": "/usr/bin:/bin", "BENCH_STAMP": self.stamp,  # no COMSPEC
                    "KESTRA_LOG": os.path.join(fixture, "transfers.log"),
                    "XDG_STATE_HOME": os.path.join(fixture, "state")}

    def drive(self, *args):
        done = subprocess.run([self.driver, *args], cwd=self.fixture, env=self.env,
                              capture_output=True, text=True, errors="replace")
        figures = dict(pair.split("=", 1) for pair in done.stdout.split())
        if done.returncode != 0 or figures.get("ok") != "1":
            raise RuntimeError(f"{' '.join(args)}: {done.stdout.strip()} {done.stderr[-400:]}")
        return {k: float(v) if re.fullmatch(r"-?\d+", v) else v for k, v in figures.items()}


def programs(build):
    dialog, whiptail = shutil.which("dialog"), shutil.which("whiptail")
    menu = ["--menu", MENU_TEXT, "25", "80", "4", *MENU_ITEMS]
    return {
        "floor": ([os.path.join(build, "bench-floor")], KESTRA_MARKER, "S"),
        "floor-answer": ([os.path.join(build, "bench-floor"), "answer"], KESTRA_MARKER, "S"),
        "floor-static": ([os.path.join(build, "bench-floor-static")], KESTRA_MARKER, "S"),
        "kestra": ([os.path.join(build, "kestra")], KESTRA_MARKER, "S"),
        "dialog": ([dialog, *menu], PEER_MARKER, PEER_KEY),
        "whiptail": ([whiptail, *menu], PEER_MARKER, PEER_KEY),
    }


def count_writes(bench, argv, marker, key):
    """write(2) calls of the program (strace -f) for its first screen and up to its answer to key."""
    trace = os.path.join(bench.fixture, "trace")
    counts = []
    for k in ("", key):
        if os.path.exists(trace):
            os.remove(trace)
        options = ["--marker", marker] + (["--key", k] if k else [])
        bench.drive("screen", *options, "--", shutil.which("strace"), "-f", "-qq",
                    "-e", "trace=write", "-o", trace, *argv)
        with open(trace, errors="replace") as f:
            counts.append(sum(1 for line in f if re.match(r"(\d+ +)?write\([12],", line)))
    return counts[0], counts[1] - counts[0]


# ---------------------------------------------------------------- figures

median, quantile = transfers.median, transfers.quantile


def ms_with_spread(xs):
    return f"{median(xs) / 1e6:.2f} ({quantile(xs, 0.1) / 1e6:.2f}-{quantile(xs, 0.9) / 1e6:.2f})"


def ratio(a, b):
    if b == 0 or b != b or a != a:
        return "-"
    return f"{a / b:.2f}x"


def build_flags(build):
    """The CMake options of the build that set how kestra is compiled and linked."""
    flags = []
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                m = re.match(r"(CMAKE_BUILD_TYPE|CMAKE_EXE_LINKER_FLAGS|CMAKE_CXX_FLAGS)"
                             r":\w+=(.+)", line.strip())
                if m:
                    flags.append(f"{m.group(1)}={m.group(2)}")
    except OSError:
        pass
    return ", ".join(flags) or "?"


def machine(build):
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    def version(command):
        try:
            out = subprocess.run(command, capture_output=True, text=True)
            return (out.stdout + out.stderr).strip().splitlines()[0]
        except (OSError, IndexError):
            return "?"
    commit = version(["git", "-C", ROOT, "describe", "--always", "--dirty"])
    load = os.getloadavg()
    return {
        "nproc": str(os.cpu_count()),
        "cpu": model,
        "kernel": platform.release(),
        "load": " ".join(f"{x:.2f}" for x in load),
        "build": build_flags(build),
        "date": datetime.date.today().isoformat(),
        "kestra": commit,
        "dialog": version(["dialog", "--version"]).replace("Version: ", ""),
        "whiptail": version(["whiptail", "--version"]),
    }


def log(text):
    print(text, file=sys.stderr, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build-bench", help="kestra's Release build directory")
    parser.add_argument("--runs", type=int, default=30, help="runs per timed figure (at least 20)")
    parser.add_argument("--idle-runs", type=int, default=3, help="idle measurements per program")
    parser.add_argument("--idle-seconds", type=int, default=5, help="length of one idle wait")
    parser.add_argument("--results", default=None,
                        help="where the Markdown table goes (default bench/results.md)")
    parser.add_argument("--no-readme", action="store_true", help="leave bench/README.md alone")
    parser.add_argument("--transfer-runs", type=int, default=20,
                        help="runs of the short transfer figures (the long ones take a quarter)")
    parser.add_argument("--no-transfers", action="store_true",
                        help="leave out the transfers over pty pairs and the growth table")
    parser.add_argument("--only-startup-growth", action="store_true",
                        help="only kestra's start with a 10 MB settings field and a screen with "
                        "100 MB behind its image, and kcmd's peak memory; prints the table, "
                        "writes no file unless --results is given")
    parser.add_argument("--only-start", action="store_true",
                        help="only start to first screen, kestra against the floors; prints it "
                             "and writes no file")
    parser.add_argument("--only-key", action="store_true",
                        help="only the batch menu's key against the floor that reads its screen "
                        "file, in time and instructions; prints it and writes no file")
    parser.add_argument("--only-transfers", action="store_true",
                        help="only the transfers and the growth table, printed; nothing written")
    parser.add_argument("--only-tcp", action="store_true",
                        help="only the ZMODEM rows over TCP (the stand-in, `sz` run directly, "
                        "and the stand-in over a pty), printed; nothing written")
    parser.add_argument("--no-paced", action="store_true",
                        help="leave out the paced line and the reliability rows")
    parser.add_argument("--only-paced", action="store_true",
                        help="only the paced line and the reliability rows, printed; nothing "
                             "written unless --results is given")
    parser.add_argument("--paced-rate", type=int, default=11520,
                        help="the paced line's bytes a second each way (11520: 115,200 bps; "
                             "960: 9,600 bps)")
    parser.add_argument("--paced-size", type=int, default=1 << 20,
                        help="bytes sent in each paced transfer")
    parser.add_argument("--paced-rounds", type=int, default=1,
                        help="turns of the stand-in and the direct program in each paced row")
    parser.add_argument("--paced-rows", default="",
                        help="the paced rows to run, comma-separated (default all: "
                             + ",".join(paced.ROWS) + ")")
    parser.add_argument("--slow-rate", type=int, default=960,
                        help="a second paced line at the same time (960: 9,600 bps)")
    parser.add_argument("--slow-size", type=int, default=64 << 10,
                        help="bytes sent in each transfer over the second paced line")
    parser.add_argument("--slow-rows", default="line,zmodem-send,kermit-send,kermit-receive",
                        help="the rows over the second paced line; empty leaves it out")
    parser.add_argument("--reliability-runs", type=int, default=100,
                        help="ZMODEM sends and receives in the reliability row (each YMODEM "
                             "kind half as many); 0 leaves it out")
    parser.add_argument("--reliability-size", type=int, default=256 << 10,
                        help="bytes of each transfer in the reliability row")
    args = parser.parse_args()
    if args.runs < 20:
        parser.error("--runs must be at least 20")
    if args.only_transfers and args.no_transfers:
        parser.error("--only-transfers and --no-transfers exclude each other")
    build = os.path.abspath(args.build)
    fixture = os.path.join(build, "bench-fixture")

    compile_tools(build)
    if args.only_paced:
        report = measure_paced(build, args)
        print(report)
        if args.results:
            with open(args.results, "w") as f:
                f.write(report)
        return
    if args.only_transfers or args.only_tcp:
        rows, growth = transfers.measure_transfers(build, args.transfer_runs, log,
                                                   only_tcp=args.only_tcp)
        print(transfers.render_transfers(rows, growth))
        return
    screens = make_fixtures(build, fixture)
    bench = Bench(build, fixture)
    kestra = [os.path.join(build, "kestra")]

    if args.only_startup_growth:
        report = render_kestra_growth(measure_startup_growth(build, fixture, kestra, args.runs, log))
        print(report)
        if args.results:
            with open(args.results, "w") as f:
                f.write(report)
        return
    capture, answer, batch = (os.path.join(fixture, n) for n in
                              ("kestra-first-screen", "kestra-answer", "kestra-answer-batch"))
    bench.drive("screen", "--marker", KESTRA_MARKER, "--dump", capture, "--key", "S",
                "--dump-answer", answer, "--", *kestra)
    batch_answer = None
    if os.path.exists(os.path.join(fixture, BATCH_SCREEN)):
        bench.drive("screen", "--marker", KESTRA_MARKER, "--key", "B",
                    "--dump-answer", batch, "--", *kestra)
        with open(batch, "rb") as f:
            batch_answer = f.read()
    with open(capture, "rb") as f, open(answer, "rb") as g:
        compile_floor(build, f.read(), g.read(), batch_answer)
    if args.only_key:
        for label, measured, against, aim in measure_batch_key(build, bench, kestra, batch_answer,
                                                               args.runs, log):
            print(f"{label}: {measured}; {against}; {aim}")
        return

    info = machine(build)
    table = programs(build)
    if args.only_start:
        return measure_start_only(bench, table, args.runs)
    names = list(table)
    samples = {n: {"start": [], "key_first": [], "key_done": [], "key_cpu": [], "rss": [],
                   "idle": [], "bytes": 0} for n in names}

    log(f"warming up; then {args.runs} runs of each program")
    for name in names:
        argv, marker, key = table[name]
        bench.drive("screen", "--marker", marker, "--key", key, "--", *argv)
    for i in range(args.runs):
        for name in names:
            argv, marker, key = table[name]
            r = bench.drive("screen", "--marker", marker, "--key", key, "--", *argv)
            s = samples[name]
            s["start"].append(r["start_ns"])
            s["key_first"].append(r["key_first_ns"])
            s["key_done"].append(r["key_done_ns"])
            s["key_cpu"].append(r["key_cpu_ns"])
            s["rss"].append(r["vmhwm_kb"] if r["vmhwm_kb"] > 0 else r["maxrss_kb"])
            s["bytes"] = int(r["screen_bytes"])

    log(f"idle: {args.idle_runs} x {args.idle_seconds} s for each program")
    for i in range(args.idle_runs):
        for name in names:
            argv, marker, _ = table[name]
            r = bench.drive("screen", "--marker", marker, "--idle", str(args.idle_seconds),
                            "--", *argv)
            samples[name]["idle"].append(100.0 * r["idle_cpu_ns"] / r["idle_wall_ns"])
            samples[name]["rss"].append(r["vmhwm_kb"] if r["vmhwm_kb"] > 0 else r["maxrss_kb"])

    log("transfer: key to the transfer program's start, through kestra and kcmd and directly")
    through, direct = [], []
    standin = os.path.join(fixture, "jmodem")
    for i in range(args.runs + 1):
        t = bench.drive("transfer", "--marker", KESTRA_MARKER, "--stamp", bench.stamp,
                        "--step", "S", KESTRA_MARKER, "--step", "b", "Filename? ",
                        "--step", "A.ZIP", "A.ZIP", "--go", "\\r", "--", *kestra)
        d = bench.drive("direct", "--stamp", bench.stamp, "--", standin, "s1A.ZIP")
        if i > 0:  # the first of each is a warm-up
            through.append(t["transfer_ns"])
            direct.append(d["transfer_ns"])

    extra = measure_batch_key(build, bench, kestra, batch_answer, args.runs, log)
    extra += measure_kestra_growth(build, fixture, kestra, args.runs, log)
    extra += measure_startup_growth(build, fixture, kestra, args.runs, log)

    writes = {}
    if shutil.which("strace"):
        log("write calls, under strace")
        for name in names:
            argv, marker, key = table[name]
            writes[name] = count_writes(bench, argv, marker, key)

    transfer_report = ""
    if not args.no_transfers:
        rows, growth = transfers.measure_transfers(build, args.transfer_runs, log)
        transfer_report = transfers.render_transfers(rows, growth)

    paced_report = "" if args.no_paced or args.no_transfers else measure_paced(build, args)

    report = render(names, samples, through, direct, writes, info, screens, args)
    report += "\n" + render_kestra_growth(extra)
    report += "\n" + transfer_report if transfer_report else ""
    report += "\n" + paced_report if paced_report else ""
    print(report)
    with open(args.results or os.path.join(HERE, "results.md"), "w") as f:
        f.write(report)
    if not args.no_readme:
        update_readme(report)


def measure_paced(build, args):
    """The paced line's rows and the reliability row, at the same time: the line sets the
    pace of the one, and the other needs no more than its own medians."""
    out = {}
    rows = [r for r in args.paced_rows.split(",") if r] or None
    work = [threading.Thread(target=lambda: out.update(paced=paced.measure_paced(
        build, args.paced_rate, args.paced_size, args.paced_rounds, log, rows)))]
    slow = [r for r in args.slow_rows.split(",") if r]
    if slow:
        work.append(threading.Thread(target=lambda: out.update(slow=paced.measure_paced(
            build, args.slow_rate, args.slow_size, args.paced_rounds, log, slow))))
    if args.reliability_runs > 0:
        work.append(threading.Thread(target=lambda: out.update(
            reliability=paced.measure_reliability(build, args.reliability_runs,
                                                  args.reliability_size, log))))
    for w in work:
        w.start()
    for w in work:
        w.join()
    report = paced.render_paced(out["paced"])
    if "slow" in out:
        report += "\n" + paced.render_paced(out["slow"])
    if "reliability" in out:
        report += "\n" + paced.render_reliability(out["reliability"], args.reliability_size)
    return report


def measure_start_only(bench, table, runs):
    names = ["floor", "floor-static", "kestra"]
    starts = {n: [] for n in names}
    faults = {n: [] for n in names}
    for i in range(runs + 1):
        for name in names:
            argv, marker, _ = table[name]
            r = bench.drive("screen", "--marker", marker, "--", *argv)
            if i > 0:  # the first round warms up
                starts[name].append(r["start_ns"])
                faults[name].append(r["start_faults"])
    print("start to first screen, ms (page faults): " + "; ".join(
        f"{n} {ms_with_spread(starts[n])} ({median(faults[n]):.0f})" for n in names))
    k = median(starts["kestra"])
    print(f"kestra/floor {ratio(k, median(starts['floor']))}, "
          f"kestra/floor-static {ratio(k, median(starts['floor-static']))}")


def variant_fixture(fixture, name, fields, stage_files=0, dsz=None):
    """A copy of the fixture with other settings: fields maps field numbers (0-based) to text."""
    path = fixture + "-" + name
    if os.path.exists(path):
        shutil.rmtree(path)
    shutil.copytree(fixture, path)
    with open(os.path.join(fixture, "param.dat"), "rb") as f:
        lines = f.read().decode().split("\r\n")[:-1]
    for i, text in fields.items():
        lines[i] = text
    with open(os.path.join(path, "param.dat"), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode())
    stage = os.path.join(path, "stage")
    os.makedirs(stage, exist_ok=True)
    for i in range(stage_files):
        with open(os.path.join(stage, f"other{i:06d}.dat"), "wb") as f:
            f.write(b"x")
    if dsz:
        shutil.copy(dsz, os.path.join(path, "dsz.com"))
    return path


def measure_kestra_growth(build, fixture, kestra, runs, log):
    """kestra's figures beside the main table: each with its counterpart in the same run."""
    out = []
    standin = os.path.join(build, "bench-standin")

    def pairs(label, first, second, count=runs):
        a, b = [], []
        for i in range(count + 1):
            x, y = first(), second()
            if i > 0:
                a.append(x)
                b.append(y)
        return a, b

    log("kestra: screen style 1")
    bench = Bench(build, fixture)
    style1 = Bench(build, variant_fixture(fixture, "style1", {1: "1"}))
    try:
        one, zero = pairs(
            "style 1",
            # Style 1 writes the screen file's bytes as they are, then shows the cursor.
            lambda: style1.drive("screen", "--marker", "\\e[?25h", "--", *kestra)["start_ns"],
            lambda: bench.drive("screen", "--marker", KESTRA_MARKER, "--key", "S", "--",
                                *kestra)["start_ns"])
        out.append(("start to first screen, screen style 1", ms_with_spread(one) + " ms",
                    f"{ratio(median(one), median(zero))} style 0", ""))
    except RuntimeError as e:
        out.append(("start to first screen, screen style 1", "not measured", str(e)[:80], ""))

    log("kestra: staged receive, key to DSZ's start, stage directory empty and of 100,000 files")
    if os.path.exists(os.path.join(fixture, "batch.bsv")):
        empty = Bench(build, variant_fixture(fixture, "staged-empty", {6: "NO"}, 0, standin))
        full = Bench(build, variant_fixture(fixture, "staged-full", {6: "NO"}, 100000, standin))

        def staged(b):
            return b.drive("transfer", "--marker", KESTRA_MARKER, "--stamp", b.stamp,
                           "--step", "B", KESTRA_MARKER, "--go", "C", "--",
                           *kestra)["transfer_ns"]
        try:
            e, f = pairs("staged", lambda: staged(empty), lambda: staged(full),
                         max(5, runs // 4))
            out.append(("staged receive, key to DSZ start, stage directory of 100,000 files",
                        ms_with_spread(f) + " ms", f"{ratio(median(f), median(e))} the empty "
                        f"stage ({median(e) / 1e6:.2f} ms)",
                        goal("at most 1.2x", median(f) <= 1.2 * median(e))))
        except RuntimeError as err:
            out.append(("staged receive, key to DSZ start", "not measured", str(err)[:80], ""))
    return out


def key_instructions(bench, argv, key):
    """Instructions the program runs in user space from a key to its answer (callgrind: the
    counts zeroed at the first screen, dumped once the answer has come); None without
    valgrind."""
    valgrind, control = shutil.which("valgrind"), shutil.which("callgrind_control")
    if not valgrind or not control:
        return None
    out = os.path.join(bench.fixture, "callgrind.out")
    for name in glob.glob(out + "*"):
        os.remove(name)
    pid, master = pty.fork()
    if pid == 0:  # session leader on the terminal, as the driver starts every program
        try:
            os.chdir(bench.fixture)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execve(valgrind, ["valgrind", "-q", "--tool=callgrind",
                                 "--callgrind-out-file=" + out, *argv], bench.env)
        finally:
            os._exit(127)

    def until_quiet(seconds, marker=b""):
        got, deadline = b"", time.monotonic() + 60
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], seconds)
            if not ready:
                if got and marker in got:
                    return got
                continue
            try:
                got += os.read(master, 65536)
            except OSError:
                return got
        return got

    try:
        marker = KESTRA_MARKER.replace("\\e", "\x1b").encode()
        until_quiet(0.5, marker)
        subprocess.run([control, "-z", str(pid)], capture_output=True, check=True)
        os.write(master, key.encode())
        until_quiet(0.5)
        subprocess.run([control, "-d", str(pid)], capture_output=True, check=True)
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(master)
    for name in sorted(glob.glob(out + ".*")):
        with open(name) as f:
            for line in f:
                if line.startswith("summary:"):
                    return int(line.split()[1])
    return None


def key_system_calls(bench, argv, key):
    """System calls from the wait that the key ends to the write of the answer, under strace."""
    trace = os.path.join(bench.fixture, "trace")
    if os.path.exists(trace):
        os.remove(trace)
    bench.drive("screen", "--marker", KESTRA_MARKER, "--key", key, "--", shutil.which("strace"),
                "-qq", "-o", trace, *argv)
    with open(trace, errors="replace") as f:
        calls = [line for line in f if re.match(r"\w+\(", line)]
    pressed = next(i for i, line in enumerate(calls) if line.startswith("read(0,"))
    woke = max(i for i in range(pressed) if re.match(r"p?poll\(.*, -1", calls[i]) or
               calls[i].startswith("ppoll("))
    answered = next(i for i in range(pressed, len(calls)) if calls[i].startswith("write(1,"))
    return answered - woke + 1, [c.split("(")[0] for c in calls[woke:answered + 1]]


def measure_batch_key(build, bench, kestra, batch_answer, runs, log):
    """kestra's key B, the batch menu, to screen done, against the floor that reads the same
    screen file and answers with kestra's very bytes, in the same rounds; instructions and
    system calls of the same key beside it."""
    label = "key B, the batch menu, to screen done"
    if batch_answer is None:
        return [(label, "not measured", "no batch screen among the fixtures", "")]
    log("kestra: the batch menu's key against the floor that reads the batch screen")
    floor = [os.path.join(build, "bench-floor"), "file", BATCH_SCREEN]
    programs = {"kestra": kestra, "floor": floor}
    done = {n: [] for n in programs}
    cpu = {n: [] for n in programs}
    try:
        for i in range(runs + 1):
            # Each goes first in every other round: neither always meets the other's caches.
            for name in (("kestra", "floor") if i % 2 else ("floor", "kestra")):
                r = bench.drive("screen", "--marker", KESTRA_MARKER, "--key", "B", "--",
                                *programs[name])
                if i > 0:  # the first round warms up
                    done[name].append(r["key_done_ns"])
                    cpu[name].append(r["key_cpu_ns"])
    except RuntimeError as e:
        return [(label, "not measured", str(e)[:80], "")]
    k, f = median(done["kestra"]), median(done["floor"])
    instructions = {n: key_instructions(bench, argv, "B") for n, argv in programs.items()}
    calls = {}
    if shutil.which("strace"):
        calls = {n: key_system_calls(bench, argv, "B")[0] for n, argv in programs.items()}
    detail = (f"; processor time for the answer {ms_with_spread(cpu['kestra'])} ms against "
              f"{ms_with_spread(cpu['floor'])} ms")
    if None not in instructions.values():
        detail += (f"; {instructions['kestra']:,} instructions against "
                   f"{instructions['floor']:,}")
    if calls:
        detail += f"; {calls['kestra']} system calls against {calls['floor']}"
    return [(label, ms_with_spread(done["kestra"]) + " ms",
             f"{ratio(k, f)} the floor that reads the screen file and answers with the same "
             f"{len(batch_answer):,} bytes ({ms_with_spread(done['floor'])} ms){detail}",
             goal("at most 1.1x", k <= 1.1 * f))]


def goal(text, met):
    return f"{text}: {'yes' if met else 'no'}"


def measure_startup_growth(build, fixture, kestra, runs, log):
    """kestra's start with a 10 MB settings field and with 100 MB behind a screen's image, each
    against the ordinary start in the same rounds; kcmd's peak memory on a transfer command."""
    out = []
    ten_mb, hundred_mb = 10 << 20, 100 << 20
    log("kestra: start with a 10 MB settings field and a screen with 100 MB behind its image")
    # The last field, the stage directory, as 10 MB of text: all the reader needs of it is
    # its start. A middle field, the receive directory, padded with 10 MB of blanks: the
    # fields behind it have to be found, so all of it is read.
    last = variant_fixture(fixture, "field-last", {})
    middle = variant_fixture(fixture, "field-middle", {})
    for path, index, pad in ((last, 8, b"x"), (middle, 2, b" ")):
        with open(os.path.join(fixture, "param.dat"), "rb") as f:
            lines = f.read().split(b"\r\n")[:-1]
        with open(os.path.join(path, "param.dat"), "wb") as f:
            for i, line in enumerate(lines):
                f.write(line)
                if i == index:
                    f.write(pad * (ten_mb - len(line)))
                f.write(b"\r\n")
    # Real bytes behind the image, not a hole: a reader that read on would meet every one.
    tail = variant_fixture(fixture, "screen-tail", {})
    with open(os.path.join(tail, "TTYPE.BSV"), "ab") as f:
        chunk = b"\xb0\x1b" * (1 << 19)
        for _ in range(hundred_mb // len(chunk)):
            f.write(chunk)
    # The writing of these files, and of the figures' before them, must not go on under the
    # measurement: on the disk of a virtual machine it slowed every start fivefold.
    os.sync()
    benches = {"ordinary": Bench(build, fixture), "last": Bench(build, last),
               "middle": Bench(build, middle), "tail": Bench(build, tail)}
    start = {k: [] for k in benches}
    rss = {k: [] for k in benches}
    try:
        for i in range(runs + 1):
            for k, b in benches.items():
                r = b.drive("screen", "--marker", KESTRA_MARKER, "--", *kestra)
                if i > 0:  # the first round warms up
                    start[k].append(r["start_ns"])
                    rss[k].append(r["vmhwm_kb"])
    except RuntimeError as err:
        out.append(("start with a 10 MB settings field or a 100 MB screen", "not measured",
                    str(err)[:80], ""))
        return out
    ordinary, ordinary_rss = median(start["ordinary"]), max(rss["ordinary"])
    for k, label in (("last", "start to first screen, `param.dat` with a 10 MB last field "
                      "(the stage directory, 10 MB of text)"),
                     ("middle", "start to first screen, `param.dat` with a middle field padded "
                      "to 10 MB (the receive directory and 10 MB of blanks)"),
                     ("tail", "start to first screen, `TTYPE.BSV` with 100 MB behind its "
                      "4000-byte image")):
        out.append((label, ms_with_spread(start[k]) + " ms",
                    f"{ratio(median(start[k]), ordinary)} the ordinary start "
                    f"({ordinary / 1e6:.2f} ms)",
                    goal("at most 1.1x", median(start[k]) <= 1.1 * ordinary)
                    if k != "middle" else "none: the fields behind it must be found, so all of it is read"))
        out.append((label.replace("start to first screen", "peak RSS"),
                    f"{max(rss[k]) / 1024:.2f} MiB",
                    f"{ratio(max(rss[k]), ordinary_rss)} the ordinary start's "
                    f"({ordinary_rss / 1024:.2f} MiB)",
                    goal("under 2 MiB", max(rss[k]) < 2048)))

    log("kcmd: peak memory while it runs the transfer command")
    bench = benches["ordinary"]
    kcmd, kestra_hwm = [], []
    try:
        for i in range(max(5, runs // 4)):
            t = bench.drive("transfer", "--marker", KESTRA_MARKER, "--stamp", bench.stamp,
                            "--step", "S", KESTRA_MARKER, "--step", "b", "Filename? ",
                            "--step", "A.ZIP", "A.ZIP", "--go", "\\r", "--", *kestra)
            kcmd.append(t["parent_vmhwm_kb"])
            kestra_hwm.append(t["grandparent_vmhwm_kb"])
        out.append(("peak RSS of kcmd running the transfer command (JModem send), at the "
                    "program's start", f"{max(kcmd) / 1024:.2f} MiB",
                    f"kestra {max(kestra_hwm) / 1024:.2f} MiB at the same time",
                    goal("under 2 MiB", 0 < max(kcmd) < 2048)))
    except RuntimeError as err:
        out.append(("peak RSS of kcmd", "not measured", str(err)[:80], ""))
    return out


def render_kestra_growth(rows):
    lines = ["kestra beside its own counterparts, measured in the same run, interleaved.\n",
             "| figure | measured | against | goal: met |", "|---|---|---|---|"]
    for label, measured, against, aim in rows:
        lines.append(f"| {label} | {measured} | {against} | {aim} |")
    return "\n".join(lines) + "\n"


def render(names, samples, through, direct, writes, info, screens, args):
    peers = ["floor", "floor-answer", "floor-static", "dialog", "whiptail"]
    k = samples["kestra"]
    lines = []
    add = lines.append
    add("# kestra benchmark results\n")
    add(f"Machine: nproc {info['nproc']}, {info['cpu']}, Linux {info['kernel']}; load average "
        f"{info['load']} at the start; {info['date']}.  ")
    add(f"kestra {info['kestra']} ({info['build']}); dialog {info['dialog']}; "
        f"{info['whiptail']}.  ")
    add(f"{args.runs} runs of each timed figure, interleaved; idle: {args.idle_runs} waits of "
        f"{args.idle_seconds} s. Screens from {screens}. Times: median (10th-90th percentile).\n")
    floor_start = samples["floor"]["start"]
    if quantile(floor_start, 0.9) > 2 * quantile(floor_start, 0.1):
        add("**The machine was busy during this run** (the floor's start time varied more than "
            "twofold between its 10th and 90th percentile): the figures are not reliable; run "
            "again on a quiet machine.\n")
    header = "| figure | " + " | ".join(names) + " | kestra/" + " | kestra/".join(peers) + " |"
    add(header)
    add("|" + "---|" * (1 + len(names) + len(peers)))

    def row(label, key, cell, value):
        cells = [cell(samples[n][key]) for n in names]
        ratios = [ratio(value(k[key]), value(samples[p][key])) for p in peers]
        add(f"| {label} | " + " | ".join(cells) + " | " + " | ".join(ratios) + " |")

    row("start to first screen, ms", "start", ms_with_spread, median)
    row("key to first output, ms", "key_first", ms_with_spread, median)
    row("key to screen done, ms", "key_done", ms_with_spread, median)
    row("CPU time for the answer, ms", "key_cpu", ms_with_spread, median)
    row("idle CPU, % of one CPU", "idle", lambda xs: f"{median(xs):.4f}", median)
    row("peak RSS, MiB", "rss", lambda xs: f"{max(xs) / 1024:.2f}", max)
    add("| first screen, bytes | " + " | ".join(str(samples[n]["bytes"]) for n in names)
        + " | " + " | ".join(ratio(k["bytes"], samples[p]["bytes"]) for p in peers) + " |")
    if writes:
        add("| write calls: first screen / answer to the key | "
            + " | ".join(f"{writes[n][0]} / {writes[n][1]}" for n in names)
            + " |" + " |" * len(peers))
    add("")
    overhead = [t - d for t, d in zip(through, direct)]
    add("Transfer command: from the key that ends the reply (Enter after \"Filename? A.ZIP\" in "
        "the JModem send) to the start of the transfer program (a stand-in that records "
        "CLOCK_MONOTONIC), against starting that program directly.\n")
    add("| path | ms |")
    add("|---|---|")
    add(f"| direct start | {ms_with_spread(direct)} |")
    add(f"| key -> kestra -> kcmd -> program | {ms_with_spread(through)} |")
    add(f"| overhead of kestra and kcmd | {ms_with_spread(overhead)} |")
    add("")

    floor = samples["floor"]
    goals = [
        ("idle at a menu <= 0.1% of one CPU", median(k["idle"]) <= 0.1,
         f"{median(k['idle']):.4f}%"),
        ("start to first screen <= 1.25x the floor", median(k["start"]) <= 1.25 * median(floor["start"]),
         ratio(median(k["start"]), median(floor["start"]))),
        ("start to first screen faster than dialog and whiptail",
         median(k["start"]) < min(median(samples["dialog"]["start"]),
                                  median(samples["whiptail"]["start"])),
         f"{median(k['start']) / 1e6:.2f} ms against {median(samples['dialog']['start']) / 1e6:.2f}"
         f" and {median(samples['whiptail']['start']) / 1e6:.2f} ms"),
        ("key to action <= 1.25x the floor's echo",
         median(k["key_done"]) <= 1.25 * median(floor["key_done"]),
         f"{ratio(median(k['key_done']), median(floor['key_done']))} the echo; "
         f"{ratio(median(k['key_done']), median(samples['floor-answer']['key_done']))} a floor "
         "that answers with the same screen"),
        ("peak RSS <= 2 MiB", max(k["rss"]) <= 2048, f"{max(k['rss']) / 1024:.2f} MiB"),
        ("transfer overhead through kcmd < 2 ms", median(overhead) < 2e6,
         f"{median(overhead) / 1e6:.2f} ms"),
    ]
    add("| goal | met | measured |")
    add("|---|---|---|")
    for goal, met, measured in goals:
        add(f"| {goal} | {'yes' if met else 'no'} | {measured} |")
    return "\n".join(lines) + "\n"


def update_readme(report):
    path = os.path.join(HERE, "README.md")
    begin, end = "<!-- results -->", "<!-- /results -->"
    with open(path) as f:
        text = f.read()
    if begin not in text or end not in text:
        return
    body = report.split("\n", 1)[1].lstrip("\n")  # without the title
    text = text[:text.index(begin) + len(begin)] + "\n" + body + text[text.index(end):]
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
