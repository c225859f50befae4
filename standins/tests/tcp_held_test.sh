#!/usr/bin/env bash
# A sender that outruns a line reached over TCP is held up by the stand-in's end of the
# connection as by a serial driver's buffer, not megabytes ahead of the line: a ZMODEM
# sender that has put the whole file into the connection waits for the answer to its
# end-of-file for as long as the line takes to carry it, and gives up. The far end
# (slow_peer.py) passes what comes to rz no faster than a slow line for a while, then notes
# what the stand-in's end holds. One case a run:
#   tcp_held_test.sh CASE STANDIN_DIR
# Waits are generous and nothing is timed.
set -u
case_name=$1
bin=$(cd "$2" && pwd)
line_kind=tcp-held
standin_timeout=120
# shellcheck source-path=SCRIPTDIR source=line_common.sh
. "$(dirname "$0")/line_common.sh"

mkdir -p "$work/out" "$work/rx"

case $case_name in
held_up)
    head -c 4000000 /dev/urandom > "$work/out/big.bin"
    port=$(free_port)
    timeout 120 python3 "$here/slow_peer.py" "$port" "$work/rx" 20000 4 "$work/queue" \
        2>"$work/far.err" &
    peer=$!
    pids+=("$peer")
    wait_listening "$port"
    export KESTRA_COM1=tcp:127.0.0.1:$port
    cd "$work/out" && standin dsz.com port 1 sz big.bin
    wait "$peer" || fail "the far end ended with status $?"
    expect_status 0
    same "$work/out/big.bin" "$work/rx/big.bin"
    # A serial driver holds some KB; a TCP socket left to itself took the 4 MB file whole.
    queued=$(cat "$work/queue")
    if [ "$queued" -lt 0 ] || [ "$queued" -gt 262144 ]; then
        fail "the stand-in's end of the connection held $queued bytes ahead of the line"
    fi
    ;;
window)
    # What a ZMODEM sender keeps unacknowledged on a connection is its window, not what the
    # buffers between take: the far end's socket and a serial server's can hold a minute of
    # a slow line, and sz waits a minute at most for the answer to its end of file.
    head -c 400000 /dev/urandom > "$work/out/big.bin"
    port=$(free_port)
    timeout 120 python3 "$here/slow_peer.py" "$port" "$work/rx" 20000 4 "$work/queue" \
        2>"$work/far.err" &
    peer=$!
    pids+=("$peer")
    wait_listening "$port"
    export KESTRA_COM1=tcp:127.0.0.1:$port
    cd "$work/out" && standin dsz.com port 1 sz big.bin
    wait "$peer" || fail "the far end ended with status $?"
    expect_status 0
    same "$work/out/big.bin" "$work/rx/big.bin"
    queued=$(cat "$work/queue")
    if [ "$queued" -lt 0 ] || [ "$queued" -gt 12288 ]; then
        fail "the stand-in's end of the connection held $queued bytes unacknowledged"
    fi
    ;;
*)
    fail "no such case"
    ;;
esac
echo "PASS ($case_name)"
