#!/usr/bin/env python3
"""Builds the Debian package from the build tree and checks it.

contents: what it would install: the programs, pages and example settings under /usr,
          the copyright file and the changelog, pages and changelog compressed with
          gzip -9n, programs stripped and loading the C library, the libraries it depends
          on, and the transfer programs it recommends without requiring them.
lintian:  lintian finds no error and no warning in it (skipped without lintian)."""

import argparse
import glob
import gzip
import os
import shutil
import struct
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


def elf_facts(path):
    """(has an interpreter, has a symbol table, section names) of a 64-bit little-endian ELF
    file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        fail("%s is not a 64-bit little-endian ELF file" % path)
    phoff, shoff = struct.unpack_from("<QQ", data, 0x20)
    phentsize, phnum, shentsize, shnum = struct.unpack_from("<HHHH", data, 0x36)
    interp = any(struct.unpack_from("<I", data, phoff + i * phentsize)[0] == 3  # PT_INTERP
                 for i in range(phnum))
    symtab = any(struct.unpack_from("<I", data, shoff + i * shentsize + 4)[0] == 2  # SHT_SYMTAB
                 for i in range(shnum))
    shstrndx = struct.unpack_from("<H", data, 0x3E)[0]
    strings = struct.unpack_from("<Q", data, shoff + shstrndx * shentsize + 0x18)[0]
    names = set()
    for i in range(shnum):
        start = strings + struct.unpack_from("<I", data, shoff + i * shentsize)[0]
        names.add(data[start:data.index(b"\0", start)].decode(errors="replace"))
    return interp, symtab, names


def check_gzip_n(path):
    # gzip -n: no file name (FLG.FNAME) and no time stamp in the header; -9: XFL 2.
    with open(path, "rb") as f:
        header = f.read(10)
    if header[:2] != b"\x1f\x8b" or header[3] & 0x08 or header[4:8] != b"\0\0\0\0" or header[8] != 2:
        fail("%s is not compressed with gzip -9n: header %r" % (path, header))


def check_contents(deb, args):
    fields = {}
    for name in ["Package", "Version", "Maintainer", "Depends", "Recommends", "Architecture",
                 "Description"]:
        fields[name] = run(["dpkg-deb", "-f", deb, name]).strip()
    if fields["Package"] != "kestra":
        fail("package name %r" % fields["Package"])
    depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
    for library in ["libc6"]:
        if library not in depends:
            fail("Depends lacks %s: %r" % (library, fields["Depends"]))
    for library in ["libstdc++6", "libgcc-s1"] if args.runtime_linked_in else []:
        if library in depends:
            fail("Depends names %s, which is linked in: %r" % (library, fields["Depends"]))
    if fields["Maintainer"] != args.maintainer:
        fail("Maintainer %r, configured %r" % (fields["Maintainer"], args.maintainer))
    if "Without lrzsz" not in fields["Description"]:
        fail("the description does not say what works without lrzsz:\n" + fields["Description"])
    for transfer in ["lrzsz", "kermit"]:
        if transfer in fields["Depends"]:
            fail("Depends requires a transfer program: %r" % fields["Depends"])
    if fields["Recommends"] != "lrzsz, ckermit | gkermit":
        fail("Recommends %r" % fields["Recommends"])

    contents = run(["dpkg-deb", "-c", deb])
    paths = {line.split()[-1] for line in contents.splitlines() if line.strip()}
    pages = ["./usr/share/man/man1/kestra.1.gz", "./usr/share/man/man1/kcmd.1.gz"]
    changelog = "./usr/share/doc/kestra/changelog.gz"
    copyright = "./usr/share/doc/kestra/copyright"
    programs = ["./usr/bin/kestra", "./usr/bin/kcmd"]
    for path in programs + pages + [changelog, copyright, "./usr/share/kestra/param.dat"]:
        if path not in paths:
            fail("the package lacks %s; it holds:\n%s" % (path, contents))
    if any(p.startswith("./usr/local") for p in paths):
        fail("the package installs under /usr/local:\n" + contents)

    tree = os.path.join(os.path.dirname(deb), "tree")
    run(["dpkg-deb", "-x", deb, tree])
    for path in pages + [changelog]:
        check_gzip_n(os.path.join(tree, path))
    with gzip.open(os.path.join(tree, changelog), "rt") as f:
        top = f.readline()
    if not top.startswith("kestra (%s) " % fields["Version"]):
        fail("the changelog's last entry is not for version %s: %r" % (fields["Version"], top))
    with open(os.path.join(tree, copyright)) as f:
        text = f.read()
    for part in ["Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
                 "Copyright: 2026 the kestra authors", "License: MIT",
                 " Permission is hereby granted"]:
        if part not in text:
            fail("the copyright file lacks %r:\n%s" % (part, text))
    for path in programs + [p for p in paths if p.startswith("./usr/libexec/kestra/")
                            and not p.endswith("/")]:
        interp, symtab, sections = elf_facts(os.path.join(tree, path))
        if not interp:
            fail(path + " is linked statically: the C library must be loaded")
        if symtab:
            fail(path + " is not stripped")
        if ".comment" in sections:
            fail(path + " keeps the compiler's .comment section")


def check_lintian(deb):
    # lintian leaves out info tags unless asked: errors and warnings fail the test, and
    # every one the package can't fix is overridden in the package with its reason.
    done = subprocess.run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit", deb],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    report = done.stdout.decode(errors="replace")
    tags = [line for line in report.splitlines() if line[:2] in ("E:", "W:")]
    if done.returncode != 0 or tags:
        fail("lintian (status %d):\n%s" % (done.returncode, report))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["contents", "lintian"])
    parser.add_argument("--build", required=True)
    parser.add_argument("--maintainer", default="")
    parser.add_argument("--prefix", default="", help="the prefix the build was configured for")
    parser.add_argument("--runtime-linked-in", action="store_true",
                        help="the programs carry the C++ runtime: no dependency on it")
    args = parser.parse_args()
    tools = ["cpack", "dpkg-deb"] + (["lintian"] if args.mode == "lintian" else [])
    for tool in tools:
        if not shutil.which(tool):
            print("SKIP: no " + tool)
            sys.exit(SKIP)

    out = tempfile.mkdtemp(prefix="kestra-deb-")
    try:
        said = run(["cpack", "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"),
                    "-B", out])
        # The note on the prefix: from cpack, and only for a build configured for another.
        noted = "the package installs under /usr" in said
        if args.prefix and noted != (os.path.normpath(args.prefix) != "/usr"):
            fail("build prefix %s, and cpack %s the note on it:\n%s"
                 % (args.prefix, "gave" if noted else "did not give", said))
        debs = glob.glob(os.path.join(out, "kestra_*.deb"))
        if len(debs) != 1:
            fail("expected one kestra_*.deb in %s, found %s" % (out, os.listdir(out)))
        if args.mode == "contents":
            check_contents(debs[0], args)
        else:
            check_lintian(debs[0])
    finally:
        shutil.rmtree(out, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
