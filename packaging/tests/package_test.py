#!/usr/bin/env python3
"""Builds the Debian package from the build tree and checks what it would install:
the programs, pages and example settings under /usr, the libraries it depends on,
and the transfer programs it recommends without requiring them."""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        fail("%s failed:\n%s" % (" ".join(command), done.stdout.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    for tool in ["cpack", "dpkg-deb"]:
        if not shutil.which(tool):
            print("SKIP: no " + tool)
            sys.exit(SKIP)

    out = tempfile.mkdtemp(prefix="kestra-deb-")
    try:
        run(["cpack", "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"),
             "-B", out])
        debs = glob.glob(os.path.join(out, "kestra_*.deb"))
        if len(debs) != 1:
            fail("expected one kestra_*.deb in %s, found %s" % (out, os.listdir(out)))
        deb = debs[0]

        fields = {}
        for name in ["Package", "Depends", "Recommends", "Architecture"]:
            fields[name] = run(["dpkg-deb", "-f", deb, name]).strip()
        if fields["Package"] != "kestra":
            fail("package name %r" % fields["Package"])
        depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
        for library in ["libc6"]:
            if library not in depends:
                fail("Depends lacks %s: %r" % (library, fields["Depends"]))
        for transfer in ["lrzsz", "kermit"]:
            if transfer in fields["Depends"]:
                fail("Depends requires a transfer program: %r" % fields["Depends"])
        if fields["Recommends"] != "lrzsz, ckermit | gkermit":
            fail("Recommends %r" % fields["Recommends"])

        contents = run(["dpkg-deb", "-c", deb])
        paths = {line.split()[-1] for line in contents.splitlines() if line.strip()}
        for path in ["./usr/bin/kestra", "./usr/bin/kcmd", "./usr/share/kestra/param.dat",
                     "./usr/share/man/man1/kestra.1", "./usr/share/man/man1/kcmd.1"]:
            if path not in paths:
                fail("the package lacks %s; it holds:\n%s" % (path, contents))
        if any(p.startswith("./usr/local") for p in paths):
            fail("the package installs under /usr/local:\n" + contents)
    finally:
        shutil.rmtree(out, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
