#!/usr/bin/env bash
# The stand-in's own plain YMODEM receive (dsz rb) over a virtual serial line: a socat pty
# pair, the stand-in at the near end (KESTRA_COM1), lrzsz's sb at the far end, on a clean
# line and behind relays that damage bytes, stop or cut the line. One case per run:
#   ymodem_test.sh CASE STANDIN_DIR NOFLUSH_LIBRARY
# Every file is compared byte for byte. Waits are generous and nothing is timed. sb runs as
# a user's would, with nothing preloaded. KEEP_WORK=1 keeps the scratch directory of a run.
set -u
case_name=$1
bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
noflush=$(realpath "$3")

line_kind=ymodem
# shellcheck source-path=SCRIPTDIR source=line_common.sh
. "$(dirname "$0")/line_common.sh"

# sender_at DEVICE FILES...: sb at the far end, sending from $work/out, in the background.
sender_pid=
sender_at() {
    local device=$1
    shift
    stty raw -echo -ixon -ixoff -crtscts < "$device"
    # shellcheck disable=SC2094 # a terminal: read and written on purpose
    (cd "$work/out" && exec timeout 150 sb -k "$@" < "$device" > "$device" 2>"$work/sb.err") &
    sender_pid=$!
    pids+=("$sender_pid")
}

# A second pty pair between the line's far end and the sender, and a relay on it:
# relayed SCRIPT ARGS... (the sender then goes on $relayed).
relayed=$work/relayed.far
relay_through() {
    local script=$1
    shift
    socat "pty,raw,echo=0,link=$work/relayed.near" "pty,raw,echo=0,link=$relayed" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [ -e "$relayed" ] && break; sleep 0.1; done
    python3 "$here/$script" "$far" "$work/relayed.near" "$@" > "$work/relay.out" &
    relay_pid=$!
    pids+=("$relay_pid")
    sleep 0.2
}

sender_wait() {
    wait "$sender_pid"
    local status=$?
    [ "$status" -eq 0 ] || fail "sb ended with status $status"
}

status=
receive() {
    timeout 150 "$bin/dsz.com" port 1 rb "$@" 2>"$work/standin.err"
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
sizes=(0 1 127 128 129 1023 1024 1025)
names=()
for size in "${sizes[@]}"; do
    head -c "$size" /dev/urandom > "$work/out/size$size"
    names+=("size$size")
done
head -c 1048576 /dev/urandom > "$work/out/big.bin"
head -c 300000 /dev/urandom > "$work/out/first.bin"
head -c 70001 /dev/urandom > "$work/out/Second File.bin"

case $case_name in
sizes)
    start_line
    echo "here before" > "$work/in/size1"
    sender_at "$far" "${names[@]}" big.bin
    receive "$work/in"
    expect_status 0
    sender_wait
    for name in "${names[@]}" big.bin; do
        [ "$name" = size1 ] && continue
        same "$work/out/$name" "$work/in/$name"
    done
    [ "$(cat "$work/in/size1")" = "here before" ] || fail "the file here was changed"
    same "$work/out/size1" "$work/in/size1.0"
    expect_message "size1 already exists; the received file is kept as size1.0"
    expect_message "9 files received"
    expect_only "$work/in" "${names[@]}" size1.0 big.bin
    # The same name twice in one batch: the second comes in under a new name.
    rm -r "${work:?}/in"
    mkdir -p "$work/in" "$work/out/again"
    head -c 5000 /dev/urandom > "$work/out/again/first.bin"
    sender_at "$far" first.bin again/first.bin
    receive "$work/in"
    expect_status 0
    sender_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    same "$work/out/again/first.bin" "$work/in/first.bin.0"
    expect_only "$work/in" first.bin first.bin.0
    ;;
damaged)
    # One byte of the stream changed on the way: the block is asked for again.
    start_line
    relay_through corrupting_relay.py 150000
    sender_at "$relayed" first.bin "Second File.bin"
    receive "$work/in"
    expect_status 0
    sender_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    same "$work/out/Second File.bin" "$work/in/Second File.bin"
    expect_only "$work/in" first.bin "Second File.bin"
    ;;
noisy)
    # About one byte in 3,000 changed each way, the acknowledgements too. sb may find the
    # answer to its last empty header damaged after the stand-in is gone; the files count.
    start_line
    relay_through noisy_relay.py --every 3000 --both --seed 7
    sender_at "$relayed" first.bin "Second File.bin" size1 size1025
    receive "$work/in"
    expect_status 0
    for name in first.bin "Second File.bin" size1 size1025; do
        same "$work/out/$name" "$work/in/$name"
    done
    expect_only "$work/in" first.bin "Second File.bin" size1 size1025
    kill "$relay_pid"
    for _ in $(seq 50); do grep -q changed "$work/relay.out" && break; sleep 0.1; done
    changed=$(awk '/changed/ {print $2}' "$work/relay.out")
    [ "${changed:-0}" -gt 10 ] || fail "the relay changed only ${changed:-0} bytes"
    ;;
sender_cancels)
    # sb ended in the middle: it calls the transfer off, and what came is kept. On its way
    # out sb flushes the line, which on a pty (not on a UART, whose driver sends what it was
    # given) can drop the CANs it has just written; sb gets the flushes made no-ops for it.
    start_line
    relay_through noisy_relay.py --rate 20000
    LD_PRELOAD=$noflush sender_at "$relayed" big.bin
    (for _ in $(seq 200); do
        [ -n "$(find "$work/in" -name big.bin -size +50k)" ] && break
        sleep 0.1
    done
    kill -TERM "$sender_pid") &
    receive "$work/in"
    expect_status 1
    expect_message "YMODEM transfer cancelled: the sender called it off; big.bin is incomplete"
    expect_only "$work/in" big.bin
    kept_part "$work/in/big.bin" "$work/out/big.bin"
    ;;
stalled)
    # The sender's bytes stop in the middle of a file, the line staying open: the block is
    # asked for again and again, then the transfer is called off, what came kept.
    start_line
    relay_through corrupting_relay.py 200000 hold
    sender_at "$relayed" first.bin
    receive "$work/in"
    expect_status 1
    expect_message "YMODEM transfer cancelled: the line went quiet; first.bin is incomplete"
    expect_only "$work/in" first.bin
    kept_part "$work/in/first.bin" "$work/out/first.bin"
    ;;
cut)
    # The line dies in the middle of a file.
    start_line 200000
    sender_at "$far" first.bin
    receive "$work/in"
    expect_status 1
    expect_message "first.bin is incomplete"
    expect_only "$work/in" first.bin
    kept_part "$work/in/first.bin" "$work/out/first.bin"
    ;;
*)
    fail "no case $case_name"
    ;;
esac
echo "ok: $case_name"
