#!/usr/bin/env bash
# Starts kestra on the shipped screens and the demo settings, in scratch/demo/ of the
# checkout (ignored by git and made afresh on every run, so nothing else changes).
#
#   demo/run.sh BUILD_DIR          screens loaded as images (screenStyle "0")
#   demo/run.sh BUILD_DIR text     screens typed as text through kcmd (screenStyle "1")
#
# The transfer programs are the stand-ins built in BUILD_DIR/standins, on a virtual serial
# line (port 1) with a peer at its far end that takes what is sent and answers a receive
# with sample files (standins/virtual-line.sh). Without them, demo/standin.sh shows the
# command line it was given and sends nothing.
set -euo pipefail

usage="usage: demo/run.sh BUILD_DIR [image|text]"
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:?$usage}" && pwd)
style=${2:-image}
case "$style" in
image | text) ;;
*) echo "$usage" >&2; exit 2 ;;
esac

for program in kestra kcmd; do
    if [ ! -x "$build/$program" ]; then
        echo "demo: $build/$program is missing; build first (make build)" >&2
        exit 1
    fi
done
screens="$build/screens/$style"
if [ ! -f "$screens/TTYPE.BSV" ]; then
    echo "demo: no screens in $screens; build first (make build)" >&2
    exit 1
fi

demo="$root/scratch/demo"
rm -rf "$demo"
mkdir -p "$demo"/{in,out,dszin,stage,bin}
cp "$screens"/* "$demo"/
if [ "$style" = text ]; then
    # The second field, screenStyle, becomes "1"; the file keeps its CR LF line ends.
    awk 'NR == 2 { print "1\r"; next } { print }' "$here/param.dat" >"$demo/param.dat"
else
    cp "$here/param.dat" "$demo/param.dat"
fi
printf 'A file to send.\r\n' >"$demo/out/hello.txt"
printf 'Another file to send.\r\n' >"$demo/out/notes.txt"

for program in dsz lynx superk jmodem cmodem bimodem; do
    standin=""
    for candidate in "$build/standins/$program" "$build/standins/$program.com"; do
        if [ -x "$candidate" ] && [ -f "$candidate" ]; then
            standin=$candidate
            break
        fi
    done
    if [ -n "$standin" ]; then
        ln -s "$standin" "$demo/bin/$program"
    else
        cp "$here/standin.sh" "$demo/bin/$program"
    fi
done
# DSZ is also a program file in the home directory: staged transfers copy it.
cp -L "$demo/bin/dsz" "$demo/dsz.com"

if size=$(stty size 2>/dev/null); then
    read -r rows columns <<<"$size"
    if [ "$rows" -lt 25 ] || [ "$columns" -lt 80 ]; then
        echo "demo: the screens need 80x25; this terminal is ${columns}x${rows}." >&2
        sleep 2
    fi
fi

cd "$demo"
status=0
run=(env -u COMSPEC PATH="$demo/bin:$PATH" "$build/kestra")
if [ -x "$build/standins/dsz.com" ] && command -v socat >/dev/null && command -v sz >/dev/null &&
    command -v gkermit >/dev/null; then
    # The real stand-ins talk to a peer over a virtual serial line, port 1: what is sent
    # lands in line/received/, a receive brings the peer's sample files.
    # The peer's JModem is the stand-in's own: it is found on PATH.
    PATH="$demo/bin:$PATH" "$root/standins/virtual-line.sh" "$demo/line" "${run[@]}" ||
        status=$?
    echo "demo: kestra ended with status $status."
    for folder in line/received in dszin stage; do
        entries=$(find "$folder" -mindepth 1 -maxdepth 1 -printf '%f ' 2>/dev/null || true)
        if [ -n "$entries" ]; then
            echo "  ${demo#"$root"/}/$folder: $entries"
        fi
    done
    echo "  the peer's log: ${demo#"$root"/}/line/peer.log"
else
    "${run[@]}" || status=$?
    echo "demo: kestra ended with status $status; its files are in ${demo#"$root"/}/"
fi
exit "$status"
