#!/usr/bin/env python3
"""Installs the build into a scratch prefix and checks what a user gets.

layout: the files in their places, both manual pages rendered by man without a
        warning, the example settings written with CR LF line ends.
run:    the installed kestra started once in a pseudo-terminal, without COMSPEC,
        ended by Escape with status 0, which it only reaches when the "cls" of its
        end sequence ran through the installed kcmd.
uninstall: the uninstall target after an install removes every installed file and the
        directories the install made, and leaves the directories that were there before
        and a file a user put beside the stand-ins.

Each installs from the build tree, which keeps a record of its installs for the uninstall
target: the record is put back as it was afterwards, and the tests must not run at once.
"""

import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

WAIT = 30.0  # generous: only a hung run ever takes this long

SCREENS = ["TTYPE.BSV", "single.bsv", "batch.bsv", "rate.bsv", "recovr.bsv"]
STANDINS = ["dsz.com", "superk", "lynx", "bimodem", "cmodem", "jmodem"]
MARKER = b"INSTALLED KESTRA MAIN SCREEN"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run_cmake(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        fail("%s failed:\n%s" % (" ".join(command), done.stdout.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def install(args, prefix):
    run_cmake(["cmake", "--install", args.build, "--prefix", prefix])


def tree(root):
    found = set()
    for top, dirs, files in os.walk(root):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(top, name), root))
    return found


def check_uninstall(args, prefix):
    # Made before the install: they must outlive the uninstall, empty as they are.
    before = {args.bindir, "share", os.path.join("share", "man")}
    if os.path.isabs(args.bindir):
        fail("the test needs a relative bindir, not " + args.bindir)
    install(args, prefix)
    installed = tree(prefix) - before
    for name in ["kestra", "kcmd"]:
        if os.path.join(args.bindir, name) not in installed:
            fail("nothing installed in %s:\n%s" % (args.bindir, sorted(installed)))
    mine = os.path.join(args.standindir, "my-transfer")
    kept = set()
    if os.path.isdir(os.path.join(prefix, args.standindir)):
        with open(os.path.join(prefix, mine), "w") as f:
            f.write("a program of the user's\n")
        parts = mine.split(os.sep)
        kept = {os.sep.join(parts[:i]) for i in range(1, len(parts) + 1)}
    run_cmake(["cmake", "--build", args.build, "--target", "uninstall"])
    left = tree(prefix)
    if left != before | kept:
        fail("after the uninstall expected %s, found %s" % (sorted(before | kept), sorted(left)))
    # Nothing more is recorded: a second uninstall has nothing to do.
    output = run_cmake(["cmake", "--build", args.build, "--target", "uninstall"])
    if "-- Removing" in output:
        fail("a second uninstall removed something:\n" + output)


def check_layout(args, prefix):
    bindir = os.path.join(prefix, args.bindir)
    datadir = os.path.join(prefix, args.datadir, "kestra")
    man1 = os.path.join(prefix, args.mandir, "man1")

    programs = [os.path.join(bindir, name) for name in ["kestra", "kcmd"]]
    if os.path.exists(os.path.join(args.source, "standins", "CMakeLists.txt")):
        programs += [os.path.join(prefix, args.standindir, name) for name in STANDINS]
        if any(os.path.exists(os.path.join(bindir, name)) for name in STANDINS):
            fail("a stand-in in " + bindir + ", where it would clash with a real program")
    for path in programs:
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            fail("no executable " + path)

    data = ["param.dat"]
    if os.path.exists(os.path.join(args.source, "screens", "CMakeLists.txt")):
        data += SCREENS + [os.path.join("text", name) for name in SCREENS]
    for name in data:
        if not os.path.isfile(os.path.join(datadir, name)):
            fail("no " + os.path.join(datadir, name))

    # Nine fields, one a line, each line ended by CR LF: a bare LF would run the
    # lines together into one field.
    with open(os.path.join(datadir, "param.dat"), "rb") as f:
        example = f.read()
    lines = example.split(b"\r\n")
    if len(lines) < 10 or any(b"\n" in line or b"\r" in line for line in lines[:9]):
        fail("param.dat does not begin with nine CR LF lines: %r" % example[:120])
    if lines[6] == b"NO":
        fail("the example param.dat must not start with staged DSZ transfers")

    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    env.pop("MANPAGER", None)
    env.pop("PAGER", None)
    for page in ["kestra.1", "kcmd.1"]:
        path = os.path.join(man1, page + ".gz")
        if not os.path.isfile(path) and shutil.which("gzip"):
            fail("no " + path)
        if not os.path.isfile(path):
            path = os.path.join(man1, page)
        shown = subprocess.run(["man", "--warnings", "-l", path], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if shown.returncode != 0 or shown.stderr:
            fail("man %s: status %d\n%s" % (page, shown.returncode,
                                            shown.stderr.decode(errors="replace")))
        if b"SYNOPSIS" not in shown.stdout or b"SEE ALSO" not in shown.stdout:
            fail("man %s rendered no page:\n%s" % (page, shown.stdout[:400]))


def screen_image():
    # Header: identification, segment 0xB800, offset 0, length; then char/attr cells.
    text = MARKER.center(80)
    cells = b"".join(bytes([c, 0x1F]) for c in text)
    return struct.pack("<BHHH", 0xFD, 0xB800, 0, len(cells)) + cells


def visible(output):
    return re.sub(rb"\x1b(\[[0-9;?]*[ -/]*[@-~]|[^\[])", b"", output)


def run_installed(args, prefix):
    work = os.path.join(prefix, "work")
    os.mkdir(work)
    with open(os.path.join(work, "param.dat"), "wb") as f:
        f.write(b"1\r\n0\r\nin/\r\nNO\r\nout/\r\nin\r\nYES\r\n.\r\nstage\r\n")
    with open(os.path.join(work, "TTYPE.BSV"), "wb") as f:
        f.write(screen_image())

    kestra = os.path.join(prefix, args.bindir, "kestra")
    if args.fallback_kcmd and os.path.exists(args.fallback_kcmd):
        print("note: %s exists too, so this run can't tell it from the kcmd beside kestra"
              % args.fallback_kcmd)
    env = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
    env.update(TERM="xterm", PATH="/usr/bin:/bin", LC_ALL="C.UTF-8")

    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.chdir(work)
            os.execve(kestra, [kestra], env)
        finally:
            os._exit(127)

    output = b""
    escaped = False
    answered = False
    status = None
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                break
            output += chunk
        shown = visible(output)
        if not escaped and MARKER in shown:
            os.write(master, b"\x1b")
            time.sleep(0.1)  # nothing follows, so it is a lone Escape
            escaped = True
        if not answered and b"Hit any key to return to system" in shown:
            os.write(master, b"x")
            answered = True
    while True:
        done, raw = os.waitpid(pid, os.WNOHANG)
        if done:
            status = os.waitstatus_to_exitcode(raw)
            break
        if time.monotonic() >= deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            break
        time.sleep(0.05)
    os.close(master)

    transcript = visible(output).decode("utf-8", errors="replace")
    if status is None:
        fail("kestra did not end (main screen shown: %s); it wrote:\n%s"
             % (escaped, transcript))
    if not escaped:
        fail("the main screen never appeared; kestra wrote:\n" + transcript)
    if status != 0:
        fail("kestra ended with status %d; it wrote:\n%s" % (status, transcript))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["layout", "run", "uninstall"])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--bindir", default="bin")
    parser.add_argument("--standindir", default="libexec/kestra")
    parser.add_argument("--datadir", default="share")
    parser.add_argument("--mandir", default="share/man")
    parser.add_argument("--fallback-kcmd", default="")
    args = parser.parse_args()

    prefix = tempfile.mkdtemp(prefix="kestra-install-")
    record = os.path.join(args.build, "install_record.txt")
    saved = None
    if os.path.exists(record):
        with open(record, "rb") as f:
            saved = f.read()
        os.remove(record)
    try:
        if args.mode == "uninstall":
            for name in [args.bindir, os.path.join("share", "man")]:
                os.makedirs(os.path.join(prefix, name))
            check_uninstall(args, prefix)
        else:
            install(args, prefix)
            if args.mode == "layout":
                check_layout(args, prefix)
            else:
                run_installed(args, prefix)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
        if saved is None:
            if os.path.exists(record):
                os.remove(record)
        else:
            with open(record, "wb") as f:
                f.write(saved)
    print("ok")


if __name__ == "__main__":
    main()
