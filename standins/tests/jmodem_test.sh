#!/usr/bin/env bash
# shellcheck disable=SC2119 # start_line takes a byte count only where a line is to die
# The jmodem stand-in over a virtual serial line: a socat pty pair, the stand-in at the near
# end (KESTRA_COM1), another jmodem, or a peer that behaves as the original program, at the
# far end, directly or through a relay that does harm (jmodem_relay.py). One case per run:
#   jmodem_test.sh CASE STANDIN_DIR
# Every transferred file is compared byte for byte. Waits are generous and nothing is timed.
# KEEP_WORK=1 keeps the scratch directory of a run to look at.
set -u
case_name=$1
bin=$(cd "$2" && pwd)

line_kind=jmodem
standin_timeout=150
# jmodem receives in place, with no receive areas: a hidden directory would be a stray.
receive_areas=none
# shellcheck source-path=SCRIPTDIR source=line_common.sh
. "$(dirname "$0")/line_common.sh"

# The far end's device: the line's far end, or, after relay MODE ARGS..., the far end of a
# second pty pair that the relay joins to it.
far_device=
relay() {
    relay_through jmodem_relay.py "$@"
    far_device=$relayed
}

# far_jmodem ARGS...: the jmodem stand-in at the far end, in the background, from $work/far-side.
far_pid=
far_jmodem() {
    (cd "$work/farside" && KESTRA_COM1=${far_device:-$far} exec timeout 150 "$bin/jmodem" "$@" \
        2>"$work/far.err") &
    far_pid=$!
    pids+=("$far_pid")
}

# far_original send|receive FILE: the peer that behaves as the original program.
far_original() {
    (cd "$work/farside" && exec timeout 150 python3 "$here/jmodem_as_original.py" "$1" "$2" \
        "${far_device:-$far}" > "$work/original.out" 2>"$work/original.err") &
    far_pid=$!
    pids+=("$far_pid")
}

# Here the far end's status is kept for expect_far_status rather than required.
far_status=
far_wait() {
    wait "$far_pid"
    far_status=$?
}

expect_far_status() {
    [ "$far_status" = "$1" ] || fail "the far end's status $far_status, expected $1"
}

# send_and_receive FILE: FILE from the far end's jmodem to the stand-in, then back.
send_and_receive() {
    local file=$1 name
    name=$(basename "$file")
    rm -f "$work/in/$name" "$work/farside/$name"
    start_line
    far_jmodem "s1$file"
    standin jmodem "r1$work/in/$name"
    far_wait
    expect_status 0
    expect_far_status 0
    same "$file" "$work/in/$name"
    start_line
    far_jmodem "r1$work/farside/$name"
    standin jmodem "s1$file"
    far_wait
    expect_status 0
    expect_far_status 0
    same "$file" "$work/farside/$name"
}

mkdir -p "$work/out" "$work/in" "$work/farside"
head -c 300000 /dev/urandom > "$work/out/random.bin"

case $case_name in
sizes)
    # On a block boundary (0, 512, 102400) too: our sender ends with an empty end block.
    for size in 0 1 511 512 513 102400; do
        head -c "$size" /dev/urandom > "$work/out/size-$size.bin"
        send_and_receive "$work/out/size-$size.bin"
    done
    python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 40)' > "$work/out/all.bin"
    send_and_receive "$work/out/all.bin"
    # Text compresses: runs of blanks and repeated lines.
    for i in $(seq 30000); do printf 'line %05d            of a text        file\n' "$i"; done |
        head -c 1000000 > "$work/out/text.txt"
    send_and_receive "$work/out/text.txt"
    head -c 5000000 /dev/urandom > "$work/out/large.bin"
    send_and_receive "$work/out/large.bin"
    ;;
received)
    # A name taken is kept as NAME.0; the file gets a new file's mode; the name is read with
    # "\" and without letter case where the directory exists; the summary and the log say so.
    start_line
    echo existing > "$work/in/Taken.bin"
    far_jmodem "s1$work/out/random.bin"
    (umask 027 && cd "$work" && standin jmodem 'r1IN\Taken.bin' && echo "$status" > "$work/status")
    status=$(cat "$work/status")
    far_wait
    expect_status 0
    [ "$(cat "$work/in/Taken.bin")" = existing ] || fail "the existing file was changed"
    same "$work/out/random.bin" "$work/in/Taken.bin.0"
    [ "$(stat -c %a "$work/in/Taken.bin.0")" = 640 ] || fail "mode $(stat -c %a "$work/in/Taken.bin.0")"
    expect_only "$work/in" Taken.bin Taken.bin.0
    expect_message "waiting for the sender on port 1 ($near"
    expect_message "Taken.bin already exists; the received file is kept as Taken.bin.0"
    expect_message "JModem receive complete"
    grep -qF "${tab}$work/in/Taken.bin.0${tab}300000${tab}" "$KESTRA_LOG" || fail "no log line"
    # The send names its file the same way, and says what it waits for first.
    start_line
    far_jmodem "r1$work/farside/copy.bin"
    (cd "$work" && standin jmodem 's1OUT\RANDOM.BIN' && echo "$status" > "$work/status")
    status=$(cat "$work/status")
    far_wait
    expect_status 0
    same "$work/out/random.bin" "$work/farside/copy.bin"
    head -n 1 "$work/standin.err" | grep -qF "jmodem: waiting for the receiver on port 1" ||
        fail "the first line is not the wait: $(head -n 1 "$work/standin.err")"
    expect_message "random.bin: 300000 bytes, out/random.bin, sent"
    ;;
corrupt)
    # One byte in 20,000 inverted, both ways, on a 1 MB file.
    head -c 1000000 /dev/urandom > "$work/out/noisy.bin"
    start_line
    relay corrupt 20000 7
    far_jmodem "s1$work/out/noisy.bin"
    standin jmodem "r1$work/in/noisy.bin"
    far_wait
    expect_status 0
    expect_far_status 0
    same "$work/out/noisy.bin" "$work/in/noisy.bin"
    grep -q changed "$work/relay.out" || fail "the relay changed nothing"
    start_line
    relay corrupt 20000 11
    far_jmodem "r1$work/farside/noisy.bin"
    standin jmodem "s1$work/out/noisy.bin"
    far_wait
    expect_status 0
    same "$work/out/noisy.bin" "$work/farside/noisy.bin"
    # One answer in ten turned to noise.
    start_line
    relay answers b 10 3
    far_jmodem "r1$work/farside/answers.bin"
    standin jmodem "s1$work/out/random.bin"
    far_wait
    expect_status 0
    same "$work/out/random.bin" "$work/farside/answers.bin"
    grep -q "changed an answer" "$work/relay.out" || fail "the relay changed no answer"
    ;;
drop_ack)
    # The receiver's third ACK is lost: the sender sends the block again, and the receiver
    # acknowledges the repeat and drops it.
    for receiver in near far; do
        start_line
        if [ "$receiver" = near ]; then
            relay drop-ack a 3
            far_jmodem "s1$work/out/random.bin"
            standin jmodem "r1$work/in/dropped.bin"
            result=$work/in/dropped.bin
        else
            relay drop-ack b 3
            far_jmodem "r1$work/farside/dropped.bin"
            standin jmodem "s1$work/out/random.bin"
            result=$work/farside/dropped.bin
        fi
        far_wait
        expect_status 0
        expect_far_status 0
        grep -q dropped "$work/relay.out" || fail "the relay dropped nothing"
        same "$work/out/random.bin" "$result"
    done
    ;;
stall)
    # The line stops both ways for 10 s in the middle, then passes on what it held.
    start_line
    relay stall 100000 10
    far_jmodem "s1$work/out/random.bin"
    standin jmodem "r1$work/in/stalled.bin"
    far_wait
    expect_status 0
    expect_far_status 0
    grep -q released "$work/relay.out" || fail "the relay never held the line"
    same "$work/out/random.bin" "$work/in/stalled.bin"
    ;;
original)
    # A peer that behaves as the original: ours works with it both ways, on block boundaries
    # too when ours sends (our empty end block is taken).
    head -c 1000 /dev/urandom > "$work/out/small.bin"
    head -c 512 /dev/urandom > "$work/out/boundary.bin"
    for file in small.bin random.bin boundary.bin; do
        start_line
        far_original receive "$work/farside/$file"
        standin jmodem "s1$work/out/$file"
        far_wait
        expect_status 0
        expect_far_status 0
        same "$work/out/$file" "$work/farside/$file"
    done
    for file in small.bin random.bin; do
        start_line
        far_original send "$work/out/$file"
        standin jmodem "r1$work/in/$file"
        far_wait
        expect_status 0
        expect_far_status 0
        same "$work/out/$file" "$work/in/$file"
    done
    # Its sender stops without an end-of-file block when the file ends on a block boundary:
    # ours can't tell that from a dead line, says so, and keeps nothing.
    start_line
    far_original send "$work/out/boundary.bin"
    standin jmodem "r1$work/in/boundary.bin"
    far_wait
    expect_status 1
    expect_message "after 512 bytes in full blocks (an original JMODEM sender stops without an end-of-file block"
    expect_message "boundary.bin: 512 bytes, not kept"
    expect_message "JModem receive failed: the line went quiet after 512 bytes in full blocks"
    expect_only "$work/in" small.bin random.bin
    grep -q "stopped without an end-of-file block" "$work/original.out" || fail "the peer sent an end block"
    ;;
original_corrupt)
    # The same peer through a relay that inverts one byte in 20,000 both ways: its receiver
    # reads on through a damaged block, its sender throws away what comes while it sends.
    start_line
    relay corrupt 20000 5
    far_original receive "$work/farside/noisy.bin"
    standin jmodem "s1$work/out/random.bin"
    far_wait
    expect_status 0
    expect_far_status 0
    same "$work/out/random.bin" "$work/farside/noisy.bin"
    start_line
    relay corrupt 20000 6
    far_original send "$work/out/random.bin"
    standin jmodem "r1$work/in/noisy.bin"
    far_wait
    expect_status 0
    expect_far_status 0
    same "$work/out/random.bin" "$work/in/noisy.bin"
    ;;
failures)
    # The far sender dies halfway: the receive fails, nothing is kept under the name, and
    # the far end hears CANs on the way out.
    head -c 3000000 /dev/urandom > "$work/out/big.bin"
    start_line
    relay stall 1000000 100
    far_jmodem "s1$work/out/big.bin"
    standin_pid=
    (timeout 150 "$bin/jmodem" "r1$work/in/big.bin" 2>"$work/standin.err"; echo $? > "$work/status") &
    standin_pid=$!
    pids+=("$standin_pid")
    for _ in $(seq 300); do grep -q held "$work/relay.out" && break; sleep 0.1; done
    # The stand-in under timeout, and timeout: its protocol child goes with it.
    kill -9 "$(pgrep -P "$far_pid")" "$far_pid" 2>/dev/null
    wait "$standin_pid"
    status=$(cat "$work/status")
    expect_status 1
    expect_message "JModem receive cancelled: the line went quiet"
    expect_message "big.bin: "
    expect_message ", not kept"
    expect_only "$work/in"
    # Ended from outside while it waits for a sender: CANs for the far end, nothing kept.
    start_line
    timeout 5 cat "$far" > "$work/heard" &
    listener=$!
    (exec "$bin/jmodem" "r1$work/in/ended.bin" 2>"$work/standin.err") &
    ended=$!
    pids+=("$ended")
    sleep 2
    kill -TERM "$ended"
    wait "$ended"
    wait "$listener"
    cans=$(tr -cd '\030' < "$work/heard" | wc -c)
    [ "$cans" -ge 6 ] || fail "the far end heard $cans CAN bytes"
    expect_only "$work/in"
    # The watchdog: no receiver ever answers.
    start_line
    KESTRA_STALL_SECONDS=5 standin jmodem "s1$work/out/random.bin"
    expect_status 1
    expect_message "no progress on port 1 for 5 seconds: transfer cancelled"
    # Refusals: a file that is not there, a directory as the name to receive as, a wildcard
    # that names two files.
    cp "$work/out/random.bin" "$work/out/second.bin"
    start_line
    standin jmodem "s1$work/out/none.bin"
    expect_status 1
    standin jmodem "r1$work/in/"
    expect_status 2
    expect_message "is a directory: JModem receives one file"
    standin jmodem "s1$work/out/*.bin"
    expect_status 1
    expect_message "JModem sends one file"
    "$bin/jmodem" 2>&1 | grep -qF "usage: jmodem sNNAME | rNNAME" || fail "no usage"
    ;;
virtual_line)
    # The demo's line: its peer tells a JModem sender from a receiver and takes the other
    # side with the jmodem found on PATH.
    line=$work/virtual
    mkdir -p "$line/samples"
    cp "$work/out/random.bin" "$line/samples/"
    {
        echo "cd '$work/out' || exit 1"
        for step in "s1random.bin" "r1$work/in/got.bin" "s1random.bin"; do
            echo "timeout 90 $bin/jmodem $step 2>>'$work/standin.err' || { echo 'failed: $step'; exit 1; }"
        done
    } > "$work/session.sh"
    PATH="$bin:$PATH" timeout 300 "$here/../virtual-line.sh" "$line" bash "$work/session.sh" \
        > "$work/session.out" 2>&1
    status=$?
    [ "$status" = 0 ] || fail "the session failed: $(cat "$work/session.out") $(cat "$line/peer.log")"
    expect_only "$line/received" JMODEM.BIN JMODEM.BIN.0
    same "$work/out/random.bin" "$line/received/JMODEM.BIN"
    same "$work/out/random.bin" "$line/received/JMODEM.BIN.0"
    same "$work/out/random.bin" "$work/in/got.bin"
    ;;
*)
    fail "no such case"
    ;;
esac
echo "ok: $case_name"
