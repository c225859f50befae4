#!/usr/bin/env bash
# shellcheck disable=SC2119 # start_line takes a byte count only where a line is to die
# The stand-ins' own hold on their line: the program talks to the stand-in, which relays, and
# the line's lock is the device's. One case per run:
#   relay_test.sh CASE STANDIN_DIR FAR_END_NOFLUSH_LIBRARY
# Every transferred file is compared byte for byte. Waits are generous and nothing is timed.
# KEEP_WORK=1 keeps the scratch directory of a run to look at.
set -u
case_name=$1
bin=$(cd "$2" && pwd)
# The far end alone gets the library that makes its flushes no-ops (far_env, line_common.sh).
noflush=$(realpath "$3")

line_kind=relay
stall_seconds=30
# shellcheck source-path=SCRIPTDIR source=line_common.sh
. "$(dirname "$0")/line_common.sh"

mkdir -p "$work/out" "$work/in" "$work/farrx" "$work/farout"
head -c 300000 /dev/urandom > "$work/out/first.bin"
cp "$work/out/first.bin" "$work/farout/"

case $case_name in
last_bytes)
    # The protocol program's last bytes reach the line before its end ends the transfer:
    # each transfer ends well inside the watchdog's limit, with status 0 and the file whole,
    # on a pty line and with nothing preloaded into the stand-in. (A YMODEM send waits for
    # the acknowledgement of its last, empty header: it is "sent", never "not sent in full".)
    export KESTRA_STALL_SECONDS=20
    start_line
    for round in 1 2 3; do
        rm -rf "${work:?}/farrx/"* "${work:?}/in/"*
        far "$work/farrx" rz -b
        cd "$work/out" && standin dsz.com port 1 sz first.bin
        expect_status 0
        far_wait
        same "$work/out/first.bin" "$work/farrx/first.bin"
        far "$work/farout" sz -b first.bin
        standin dsz.com port 1 rz "$work/in"
        expect_status 0
        far_wait
        same "$work/out/first.bin" "$work/in/first.bin"
        rm "$work/in/first.bin"
        rm -rf "${work:?}/farrx/"*
        far "$work/farrx" rb -b
        cd "$work/out" && standin dsz.com port 1 sb first.bin
        expect_status 0
        expect_message "first.bin: 300000 bytes, sent"
        far_wait
        same "$work/out/first.bin" "$work/farrx/first.bin"
        far "$work/farout" sb -k first.bin
        standin dsz.com port 1 rb -g "$work/in"
        expect_status 0
        far_wait
        same "$work/out/first.bin" "$work/in/first.bin"
        if grep -q "no progress" "$work/standin.err"; then fail "round $round stalled"; fi
    done
    ;;
ckermit_pty)
    # C-Kermit opens the stand-in's pty by name; its last packets reach the line, and the
    # pty is gone afterwards.
    start_line
    far "$work/farrx" gkermit -P -i -r
    cd "$work/out" && standin superk p1 s115200 m ssb f first.bin
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/farrx/first.bin"
    far "$work/farout" gkermit -P -i -s first.bin
    standin superk p1 s115200 m rsb f "$work/in"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    ;;
terminal_lock)
    # KESTRA_COM1=/dev/tty: the lock is the terminal's own device. A stand-in waiting on one
    # terminal leaves another terminal's stand-in alone, and refuses a second one on its own.
    export KESTRA_COM1=/dev/tty
    mkdir "$work/inA" "$work/inB"
    timeout 60 socat \
        EXEC:"env KESTRA_STALL_SECONDS=0 $bin/dsz.com port 1 rz $work/inA",pty,setsid,ctty,raw,echo=0,stderr \
        SYSTEM:"cat > '$work/first.out'" 2>/dev/null &
    first=$!
    pids+=("$first")
    for _ in $(seq 600); do [ -n "$(ls -A "$work/inA")" ] && break; sleep 0.1; done
    [ -n "$(ls -A "$work/inA")" ] || fail "the first receive never started"
    # Another terminal: its own line, waited on until the watchdog calls it off.
    timeout 60 socat \
        EXEC:"env KESTRA_STALL_SECONDS=2 $bin/dsz.com port 1 rz $work/inB",pty,setsid,ctty,raw,echo=0,stderr \
        SYSTEM:"cat > '$work/second.out'" 2>/dev/null
    grep -qaF "no progress on port 1 for 2 seconds" "$work/second.out" ||
        fail "the receive on another terminal did not run: $(tr '\r' '\n' < "$work/second.out")"
    if grep -qaF "in use" "$work/second.out"; then fail "another terminal's line counted as in use"; fi
    # The same terminal twice: the second is refused.
    printf '#!/bin/sh\nenv KESTRA_STALL_SECONDS=5 "%s" port 1 rz "%s" &\nsleep 2\n"%s" port 1 rz "%s"\necho "status $?"\nwait\n' \
        "$bin/dsz.com" "$work/inA" "$bin/dsz.com" "$work/inB" > "$work/twice.sh"
    timeout 60 socat EXEC:"sh $work/twice.sh",pty,setsid,ctty,raw,echo=0,stderr \
        SYSTEM:"cat > '$work/twice.out'" 2>/dev/null
    grep -qaF "port 1 (/dev/tty) is in use by another program" "$work/twice.out" ||
        fail "a second stand-in on the same terminal was not refused: $(tr '\r' '\n' < "$work/twice.out")"
    grep -qaF "status 1" "$work/twice.out" || fail "the refusal did not end with status 1"
    ;;
*)
    fail "no such case"
    ;;
esac
echo "ok: $case_name"
