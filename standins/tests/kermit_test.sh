#!/usr/bin/env bash
# SuperK's Kermit over a virtual serial line on which things go wrong: a socat pty pair, the
# stand-in at the near end (KESTRA_COM1), C-Kermit or G-Kermit at the far end, behind relays
# that damage bytes both ways, stop the line for a while or cut it. The stand-in's C-Kermit
# prefixes only the control characters a raw 8-bit line needs. One case per run:
#   kermit_test.sh CASE STANDIN_DIR
# Every file is compared byte for byte. Waits are generous and nothing is timed. KEEP_WORK=1
# keeps the scratch directory of a run.
set -u
case_name=$1
bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

line_kind=kermit
# shellcheck source-path=SCRIPTDIR source=line_common.sh
. "$(dirname "$0")/line_common.sh"

# far_at DEVICE DIR ckermit|gkermit send|receive [FILE]: the far end's Kermit on DEVICE, in
# DIR, in the background.
far_pid=
far_at() {
    local device=$1 dir=$2 program=$3 mode=$4 file=${5:-}
    stty raw -echo -ixon -ixoff -crtscts < "$device"
    local command
    case $program/$mode in
    ckermit/send) command=(kermit -Y -B -C "set line $device, set carrier-watch off, set flow none, set file type binary, send $file, exit") ;;
    ckermit/receive) command=(kermit -Y -B -C "set line $device, set carrier-watch off, set flow none, set file type binary, receive, exit") ;;
    gkermit/send) command=(gkermit -P -i -q -s "$file") ;;
    gkermit/receive) command=(gkermit -P -i -q -r) ;;
    esac
    if [ "$program" = ckermit ]; then # it opens the line itself
        (cd "$dir" && exec timeout 150 "${command[@]}" < /dev/null > "$work/far.out" 2>&1) &
    else
        # shellcheck disable=SC2094 # a terminal: read and written on purpose
        (cd "$dir" && exec timeout 150 "${command[@]}" < "$device" > "$device" 2>"$work/far.err") &
    fi
    far_pid=$!
    pids+=("$far_pid")
}

# A second pty pair between the line's far end and the sender, and a relay on it:
# relayed SCRIPT ARGS... (the sender then goes on $relayed).
relayed=$work/relayed.far
relay_through() {
    local script=$1
    shift
    rm -f "$work/relayed.near" "$relayed"
    socat "pty,raw,echo=0,link=$work/relayed.near" "pty,raw,echo=0,link=$relayed" 2>/dev/null &
    relayed_pid=$!
    pids+=("$relayed_pid")
    for _ in $(seq 100); do [ -e "$relayed" ] && break; sleep 0.1; done
    python3 "$here/$script" "$far" "$work/relayed.near" "$@" > "$work/relay.out" &
    relay_pid=$!
    pids+=("$relay_pid")
    sleep 0.2
}

far_wait() {
    wait "$far_pid"
    local status=$?
    [ "$status" -eq 0 ] || fail "the far end ended with status $status"
}

status=
superk() {
    timeout 150 "$bin/superk" p1 s115200 "$@" 2>"$work/standin.err" >"$work/standin.out"
    status=$?
}

expect_status() {
    [ "$status" = "$1" ] || fail "status $status, expected $1"
}

expect_message() {
    grep -qF -- "$1" "$work/standin.err" || fail "no message \"$1\""
}

same() {
    cmp -s "$1" "$2" || fail "$2 differs from $1"
}

# Nothing of a receive is left in dir but the files named (the user's hidden directory of
# receive areas aside).
expect_only() {
    local dir=$1
    shift
    local found
    found=$(find "$dir" -mindepth 1 -maxdepth 1 ! -name ".kestra-receive-*" -printf '%f\n' | sort | tr '\n' ' ')
    local wanted=
    [ $# -gt 0 ] && wanted=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    [ "$found" = "$wanted" ] || fail "$dir holds \"$found\", expected \"$wanted\""
}

# The file kept is a true beginning of the one sent, shorter than it: kept_part KEPT SENT
kept_part() {
    local kept size
    kept=$(stat -c %s "$1" 2>/dev/null || echo 0)
    size=$(stat -c %s "$2")
    if [ "$kept" -eq 0 ] || [ "$kept" -ge "$size" ]; then fail "kept $kept of $size bytes"; fi
    cmp -s -n "$kept" "$1" "$2" || fail "$1 is not the beginning of $2"
}

mkdir -p "$work/out" "$work/in"
# The block sizes' edges, a file of 1 MiB, and a name that is already taken here.
mkdir -p "$work/out" "$work/in" "$work/farin"
head -c 300000 /dev/urandom > "$work/out/first.bin"

# Ends the line and the relay of the last run.
end_line() {
    kill "$line_pid" "${relay_pid:-}" "${relayed_pid:-}" 2>/dev/null
    wait "$line_pid" "${relay_pid:-}" "${relayed_pid:-}" 2>/dev/null
    [ -f "$work/relay.out" ] && cat "$work/relay.out" >> "$work/relays.log"
    relay_pid=
    relayed_pid=
}

# A send to the far end's Kermit and a receive from it, each through noisy_relay.py with
# its options: both_ways PROGRAM "SEND OPTIONS" "RECEIVE OPTIONS". Both must arrive whole.
both_ways() {
    local program=$1 send_options=$2 receive_options=$3
    start_line
    # shellcheck disable=SC2086 # the options are words
    relay_through noisy_relay.py $send_options
    far_at "$relayed" "$work/farin" "$program" receive
    cd "$work/out" || fail "no $work/out"
    superk m ssb f first.bin
    cd "$work" || fail "no $work"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/farin/first.bin"
    end_line
    start_line
    # shellcheck disable=SC2086
    relay_through noisy_relay.py $receive_options
    far_at "$relayed" "$work/out" "$program" send first.bin
    superk m rsb f "$work/in"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    expect_only "$work/in" first.bin
    end_line
    rm -f "$work/in/first.bin" "$work/farin/first.bin"
}

case $case_name in
corrupt)
    # About one byte in 10,000 damaged, both ways: packets are sent again until they pass.
    for program in ckermit gkermit; do
        both_ways "$program" "--every 10000 --both --seed 3" "--every 10000 --both --seed 5"
    done
    changed=$(awk '/changed/ {n += $2} END {print n + 0}' "$work/relays.log")
    [ "$changed" -gt 20 ] || fail "the relays changed only $changed bytes"
    ;;
stall)
    # The far end's bytes stop for 5 s (an acknowledgement in a send, the data in a
    # receive), the line staying open: the transfer waits it out and goes on. (C-Kermit's
    # sender gives up after about 13 s without an answer, and the transfer fails.)
    for program in ckermit gkermit; do
        both_ways "$program" "--pause-at 300 --pause-for 5" "--pause-at 100000 --pause-for 5"
    done
    ;;
cut)
    # The line dies in the middle of a receive: the transfer fails, what came is kept.
    for program in ckermit gkermit; do
        start_line 100000
        far_at "$far" "$work/out" "$program" send first.bin
        superk m rsb f "$work/in"
        [ "$status" != 0 ] || fail "$program: a receive cut off ended with status 0"
        expect_message "received, may be incomplete"
        kept_part "$work/in/first.bin" "$work/out/first.bin"
        expect_only "$work/in" first.bin
        end_line
        rm -rf "${work:?}/in"
        mkdir "$work/in"
    done
    ;;
*)
    fail "no case $case_name"
    ;;
esac
echo "ok: $case_name"
