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

line_kind=ymodem
standin_timeout=150
# shellcheck source-path=SCRIPTDIR source=line_common.sh
. "$(dirname "$0")/line_common.sh"
# Only for the sender that calls a transfer off (see there), after the shared far_env.
noflush=$(realpath "$3")

# sender_at DEVICE FILES...: sb at the far end, sending from $work/out, in the background.
sender_at() {
    local device=$1
    shift
    stty raw -echo -ixon -ixoff -crtscts < "$device"
    # shellcheck disable=SC2094 # a terminal: read and written on purpose
    (cd "$work/out" && exec timeout 150 sb -k "$@" < "$device" > "$device" 2>"$work/sb.err") &
    far_pid=$!
    pids+=("$far_pid")
}

# receive ARGS...: the stand-in's YMODEM receive on port 1.
receive() {
    standin dsz.com port 1 rb "$@"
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
    far_wait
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
    far_wait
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
    far_wait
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
    kill -TERM "$far_pid") &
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
