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

line_kind=kermit
standin_timeout=150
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

# superk ARGS...: SuperK on port 1 at 115200 bits/s, its output in standin.out.
superk() {
    standin superk p1 s115200 "$@" > "$work/standin.out"
}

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
        kept_part "$work/in/first.bin" "$work/out/first.bin" "$program"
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
