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

# send_slowly SIZE: a ZMODEM send of SIZE random bytes to slow_peer.py, byte for byte; then
# $queued is what the stand-in's end of the connection held while the line was slow.
send_slowly() {
    head -c "$1" /dev/urandom > "$work/out/big.bin"
    local port peer
    port=$(free_port)
    timeout 120 python3 "$here/slow_peer.py" "$port" "$work/rx" 20000 4 "$work/queue" \
        2>"$work/far.err" &
    peer=$!
    pids+=("$peer")
    wait_listening "$port"
    cd "$work/out" && standin KESTRA_COM1="tcp:127.0.0.1:$port" dsz.com port 1 sz big.bin
    wait "$peer" || fail "the far end ended with status $?"
    expect_status 0
    same "$work/out/big.bin" "$work/rx/big.bin"
    queued=$(cat "$work/queue")
    [ "$queued" -ge 0 ] || fail "the far end did not find the stand-in's connection"
}

case $case_name in
held_up)
    send_slowly 4000000
    # A serial driver holds some KB; a TCP socket left to itself took the 4 MB file whole.
    [ "$queued" -le 262144 ] ||
        fail "the stand-in's end of the connection held $queued bytes ahead of the line"
    ;;
window)
    # What a ZMODEM sender keeps unacknowledged on a connection is its window, not what the
    # buffers between take: the far end's socket and a serial server's can hold a minute of
    # a slow line, and sz waits a minute at most for the answer to its end of file.
    send_slowly 400000
    [ "$queued" -le 12288 ] ||
        fail "the stand-in's end of the connection held $queued bytes unacknowledged"
    ;;
*)
    fail "no such case"
    ;;
esac
echo "PASS ($case_name)"
