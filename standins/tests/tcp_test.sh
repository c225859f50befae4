#!/usr/bin/env bash
# Ports that are TCP connections (KESTRA_COM1=tcp:HOST:PORT, tcp-listen:[ADDR:]PORT,
# telnet:..., telnet-listen:...), on loopback addresses only: lrzsz, C-Kermit and G-Kermit at
# the far end through socat, and a far end that speaks telnet (telnet_peer.py). One case a run:
#   tcp_test.sh CASE STANDIN_DIR
# Every transferred file is compared byte for byte. Waits are generous and nothing is timed.
# KEEP_WORK=1 keeps the scratch directory of a run to look at.
set -u
case_name=$1
bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d /tmp/standin-tcp-XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
    # timeout passes SIGTERM on to its program; SIGKILL would leave the program running.
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    sleep 0.2
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    wait 2>/dev/null
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($case_name): $*" >&2
    for f in "$work"/*.err; do [ -s "$f" ] && { echo "--- $f" >&2; tr '\r' '\n' < "$f" | tail -15 >&2; }; done
    exit 1
}

export KESTRA_STALL_SECONDS=30
export KESTRA_PAUSE=never
export KESTRA_LOG=$work/transfers.log
export XDG_STATE_HOME=$work/state

# A loopback port nobody listens on now.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

listening() { # listening PORT: something listens on 127.0.0.1:PORT
    local hex
    hex=$(printf '%04X' "$1")
    grep -q "^ *[0-9]*: 0100007F:$hex 00000000:0000 0A" /proc/net/tcp
}

wait_listening() {
    for _ in $(seq 300); do listening "$1" && return; sleep 0.05; done
    fail "nothing came to listen on port $1"
}

far_pid=
# far_listen PORT DIR COMMAND: socat takes one call on PORT and runs COMMAND (a shell
# command) in DIR on it; far_call PORT DIR COMMAND calls PORT, again and again until the
# stand-in there takes the call.
far_listen() {
    local port=$1 dir=$2 command=$3
    (cd "$dir" && exec timeout 90 socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" \
        "SYSTEM:$command 2>>'$work/far.err'") 2>>"$work/socat.err" &
    far_pid=$!
    pids+=("$far_pid")
    wait_listening "$port"
}
far_call() {
    local port=$1 dir=$2 command=$3
    (cd "$dir" && exec timeout 90 socat "TCP:127.0.0.1:$port,retry=600,interval=0.1" \
        "SYSTEM:$command 2>>'$work/far.err'") 2>>"$work/socat.err" &
    far_pid=$!
    pids+=("$far_pid")
}
# Kermit at the far end wants a terminal: socat gives it a pty.
far_listen_pty() {
    local port=$1 dir=$2 command=$3
    (cd "$dir" && exec timeout 90 socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" \
        "EXEC:$command,pty,setsid,ctty,raw,echo=0") 2>>"$work/socat.err" &
    far_pid=$!
    pids+=("$far_pid")
    wait_listening "$port"
}
# The far end speaking telnet: far_telnet listen|call PORT DIR COMMAND...
far_telnet() {
    local mode=$1 port=$2 dir=$3
    shift 3
    timeout 120 python3 "$here/telnet_peer.py" "$mode" "$port" "$work/telnet.log" "$dir" "$@" \
        2>>"$work/far.err" &
    far_pid=$!
    pids+=("$far_pid")
    [ "$mode" = listen ] && wait_listening "$port"
}

far_wait() {
    wait "$far_pid"
    local status=$?
    [ "$status" -eq 0 ] || fail "the far end ended with status $status"
}

status=
standin() { # standin NAME ARGS...: from the current directory, in the background with &
    local program=$bin/$1
    shift
    timeout 90 "$program" "$@" 2>"$work/standin.err"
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

fresh() {
    rm -rf "${work:?}/in" "${work:?}/farrx"
    mkdir -p "$work/in" "$work/farrx"
}

mkdir -p "$work/out" "$work/in" "$work/farrx"
head -c 300000 /dev/urandom > "$work/out/first.bin"
# Every byte value, 0xFF among them, many times over; and a file of 0xFF alone.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 600)' > "$work/out/values.bin"
python3 -c 'import sys; sys.stdout.buffer.write(b"\xff" * 100000)' > "$work/out/ff.bin"

case $case_name in
tcp_zmodem)
    # Calling out and waiting for the call, both ways.
    port=$(free_port)
    far_listen "$port" "$work/farrx" "rz -b"
    export KESTRA_COM1=tcp:127.0.0.1:$port
    cd "$work/out" && standin dsz.com port 1 sz first.bin values.bin
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/farrx/first.bin"
    same "$work/out/values.bin" "$work/farrx/values.bin"
    far_listen "$port" "$work/out" "sz -b first.bin"
    standin dsz.com port 1 rz "$work/in"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    fresh
    port=$(free_port)
    export KESTRA_COM1=tcp-listen:$port
    far_call "$port" "$work/farrx" "rz -b"
    standin dsz.com port 1 sz first.bin
    expect_status 0
    expect_message "waiting for a call on 127.0.0.1:$port"
    far_wait
    same "$work/out/first.bin" "$work/farrx/first.bin"
    # The listening socket went with the call: nothing listens now.
    ! listening "$port" || fail "the port is still listened on"
    far_call "$port" "$work/out" "sz -b values.bin"
    standin dsz.com port 1 rz "$work/in"
    expect_status 0
    far_wait
    same "$work/out/values.bin" "$work/in/values.bin"
    ;;
tcp_ymodem)
    port=$(free_port)
    export KESTRA_COM1=tcp:127.0.0.1:$port
    far_listen "$port" "$work/farrx" "rb -b"
    cd "$work/out" && standin dsz.com port 1 sb first.bin values.bin
    expect_status 0
    expect_message "first.bin: 300000 bytes, sent"
    far_wait
    same "$work/out/first.bin" "$work/farrx/first.bin"
    same "$work/out/values.bin" "$work/farrx/values.bin"
    far_listen "$port" "$work/out" "sb -k first.bin ff.bin"
    standin dsz.com port 1 rb "$work/in"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    same "$work/out/ff.bin" "$work/in/ff.bin"
    fresh
    export KESTRA_COM1=tcp-listen:$port
    far_call "$port" "$work/out" "sb -k first.bin values.bin"
    standin dsz.com port 1 rb -g "$work/in"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    same "$work/out/values.bin" "$work/in/values.bin"
    ;;
tcp_kermit)
    # C-Kermit at the stand-in (over its pty) against C-Kermit and G-Kermit at the far end.
    port=$(free_port)
    export KESTRA_COM1=tcp:127.0.0.1:$port
    far_listen_pty "$port" "$work/farrx" "kermit -i -q -r"
    cd "$work/out" && standin superk p1 s115200 m ssb f values.bin
    expect_status 0
    far_wait
    same "$work/out/values.bin" "$work/farrx/values.bin"
    far_listen_pty "$port" "$work/out" "gkermit -i -q -P -s first.bin"
    standin superk p1 s115200 m rsb f "$work/in"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    fresh
    export KESTRA_COM1=tcp-listen:$port
    (cd "$work/farrx" && exec timeout 90 socat "TCP:127.0.0.1:$port,retry=600,interval=0.1" \
        "EXEC:gkermit -i -q -r,pty,setsid,ctty,raw,echo=0") 2>>"$work/socat.err" &
    far_pid=$!
    pids+=("$far_pid")
    standin superk p1 s115200 m ssb f ff.bin
    expect_status 0
    far_wait
    same "$work/out/ff.bin" "$work/farrx/ff.bin"
    ;;
telnet)
    # A far end speaking telnet, its data full of 0xFF and commands among it: ZMODEM and
    # YMODEM both ways, YMODEM-G, Kermit.
    port=$(free_port)
    export KESTRA_COM1=telnet:127.0.0.1:$port
    far_telnet listen "$port" "$work/farrx" rz -b
    cd "$work/out" && standin dsz.com port 1 sz values.bin ff.bin first.bin
    expect_status 0
    far_wait
    for f in values.bin ff.bin first.bin; do same "$work/out/$f" "$work/farrx/$f"; done
    # The stand-in agreed to binary and suppress-go-ahead and refused the rest.
    for answer in "WILL 0" "DO 0" "WILL 3" "DO 3" "WONT 24" "DONT 1"; do
        grep -qx "$answer" "$work/telnet.log" || fail "the stand-in did not answer $answer: $(tr '\n' ' ' < "$work/telnet.log")"
    done
    if grep -qx "WILL 24" "$work/telnet.log"; then fail "the stand-in took an option it has no use for"; fi
    far_telnet listen "$port" "$work/out" sz -b values.bin ff.bin
    standin dsz.com port 1 rz "$work/in"
    expect_status 0
    far_wait
    same "$work/out/values.bin" "$work/in/values.bin"
    same "$work/out/ff.bin" "$work/in/ff.bin"
    fresh
    far_telnet listen "$port" "$work/farrx" rb -b
    standin dsz.com port 1 sb ff.bin values.bin
    expect_status 0
    far_wait
    same "$work/out/ff.bin" "$work/farrx/ff.bin"
    same "$work/out/values.bin" "$work/farrx/values.bin"
    far_telnet listen "$port" "$work/out" sb -k ff.bin values.bin
    standin dsz.com port 1 rb -g "$work/in"
    expect_status 0
    far_wait
    same "$work/out/ff.bin" "$work/in/ff.bin"
    same "$work/out/values.bin" "$work/in/values.bin"
    fresh
    far_telnet listen "$port" "$work/out" sb -k values.bin
    standin dsz.com port 1 rb "$work/in"
    expect_status 0
    far_wait
    same "$work/out/values.bin" "$work/in/values.bin"
    fresh
    far_telnet listen "$port" "$work/farrx" gkermit -i -q -r
    standin superk p1 s115200 m ssb f values.bin
    expect_status 0
    far_wait
    same "$work/out/values.bin" "$work/farrx/values.bin"
    # Waiting for the call.
    fresh
    export KESTRA_COM1=telnet-listen:$port
    far_telnet call "$port" "$work/out" sz -b ff.bin
    standin dsz.com port 1 rz "$work/in"
    expect_status 0
    expect_message "waiting for a call on 127.0.0.1:$port"
    far_wait
    same "$work/out/ff.bin" "$work/in/ff.bin"
    ;;
telnet_refused)
    # A far end that will not have binary mode: CR goes as CR NUL both ways and every byte
    # still arrives as sent, CRs, NULs and 0xFF among them, CR and NUL split across reads.
    python3 -c 'import sys; sys.stdout.buffer.write(b"a\r\0b\r\nc\r\rd\r\0\0\xff\r\xff\n\r" * 9000 + bytes(range(256)) * 300)' > "$work/out/text.bin"
    port=$(free_port)
    export KESTRA_COM1=telnet:127.0.0.1:$port
    far_telnet listen "$port" "$work/farrx" --refuse-binary rz -b
    cd "$work/out" && standin dsz.com port 1 sz text.bin values.bin
    expect_status 0
    far_wait
    same "$work/out/text.bin" "$work/farrx/text.bin"
    same "$work/out/values.bin" "$work/farrx/values.bin"
    # Asked once and refused: the stand-in does not ask again, nor answer a refusal.
    [ "$(grep -cx "WILL 0" "$work/telnet.log")" = 1 ] || fail "WILL 0 not sent once: $(tr '\n' ' ' < "$work/telnet.log")"
    [ "$(grep -cx "DO 0" "$work/telnet.log")" = 1 ] || fail "DO 0 not sent once: $(tr '\n' ' ' < "$work/telnet.log")"
    if grep -qx "WONT 0" "$work/telnet.log"; then fail "the stand-in answered a refusal"; fi
    far_telnet listen "$port" "$work/out" --refuse-binary sz -b text.bin
    standin dsz.com port 1 rz "$work/in"
    expect_status 0
    far_wait
    same "$work/out/text.bin" "$work/in/text.bin"
    fresh
    far_telnet listen "$port" "$work/farrx" --refuse-binary rb -b
    standin dsz.com port 1 sb text.bin
    expect_status 0
    far_wait
    same "$work/out/text.bin" "$work/farrx/text.bin"
    far_telnet listen "$port" "$work/out" --refuse-binary sb -k text.bin
    standin dsz.com port 1 rb "$work/in"
    expect_status 0
    far_wait
    same "$work/out/text.bin" "$work/in/text.bin"
    fresh
    far_telnet listen "$port" "$work/farrx" --refuse-binary gkermit -i -q -r
    standin superk p1 s115200 m ssb f text.bin
    expect_status 0
    far_wait
    same "$work/out/text.bin" "$work/farrx/text.bin"
    ;;
jmodem)
    # JModem, the stand-in's own, between two stand-ins over a connection: raw, then both
    # ends speaking telnet to each other, with 0xFF-heavy files.
    port=$(free_port)
    for kind in tcp telnet; do
        fresh
        (cd "$work/farrx" && KESTRA_COM1=$kind-listen:$port exec timeout 90 "$bin/jmodem" \
            "r1$work/farrx/values.bin" 2>>"$work/far.err") &
        far_pid=$!
        pids+=("$far_pid")
        wait_listening "$port"
        cd "$work/out" && KESTRA_COM1=$kind:127.0.0.1:$port standin jmodem "s1values.bin"
        expect_status 0
        far_wait
        same "$work/out/values.bin" "$work/farrx/values.bin"
        (cd "$work/out" && KESTRA_COM1=$kind-listen:$port exec timeout 90 "$bin/jmodem" \
            "s1ff.bin" 2>>"$work/far.err") &
        far_pid=$!
        pids+=("$far_pid")
        wait_listening "$port"
        KESTRA_COM1=$kind:127.0.0.1:$port standin jmodem "r1$work/in/ff.bin"
        expect_status 0
        far_wait
        same "$work/out/ff.bin" "$work/in/ff.bin"
    done
    ;;
cut_off)
    # The connection ends in the middle of the file: a failed transfer, the part that came
    # kept for a resume.
    head -c 2000000 /dev/urandom > "$work/out/big.bin"
    port=$(free_port)
    export KESTRA_COM1=tcp:127.0.0.1:$port
    # socat stops passing sz's bytes after 600,000 and closes the connection.
    (cd "$work/out" && exec timeout 90 socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" \
        "SYSTEM:sz -b big.bin,readbytes=600000") 2>>"$work/socat.err" &
    far_pid=$!
    pids+=("$far_pid")
    wait_listening "$port"
    standin dsz.com port 1 rz "$work/in"
    [ "$status" != 0 ] || fail "a receive cut off ended with status 0"
    wait "$far_pid"
    partial=$(stat -c %s "$work/in/big.bin" 2>/dev/null || echo 0)
    { [ "$partial" -gt 0 ] && [ "$partial" -lt 2000000 ]; } || fail "partial file of $partial bytes"
    cmp -s -n "$partial" "$work/in/big.bin" "$work/out/big.bin" || fail "the partial file differs"
    # Waiting for a call that never comes is watched as any transfer.
    export KESTRA_COM1=tcp-listen:$port
    KESTRA_STALL_SECONDS=2 standin dsz.com port 1 rz "$work/in"
    expect_status 1
    expect_message "no call on 127.0.0.1:$port for 2 seconds: transfer cancelled"
    ;;
failures)
    # One clear line each, status 1.
    cd "$work/out" || fail "no out"
    refused=$(free_port)
    KESTRA_COM1=tcp:127.0.0.1:$refused standin dsz.com port 1 sz first.bin
    expect_status 1
    expect_message "port 1 (tcp:127.0.0.1:$refused): cannot connect to 127.0.0.1:$refused: Connection refused"
    # A name with a label longer than a name may have is not known without asking any
    # name server.
    long=$(printf 'x%.0s' $(seq 70))
    KESTRA_COM1=telnet:$long.example:23 standin dsz.com port 1 sz first.bin
    expect_status 1
    expect_message "port 1 (telnet:$long.example:23): the host $long.example is not known"
    taken=$(free_port)
    timeout 60 socat "TCP-LISTEN:$taken,bind=127.0.0.1,reuseaddr" /dev/null 2>/dev/null &
    pids+=($!)
    wait_listening "$taken"
    KESTRA_COM1=tcp-listen:$taken standin dsz.com port 1 rz "$work/in"
    expect_status 1
    expect_message "port 1 (tcp-listen:$taken): cannot wait for a call on 127.0.0.1:$taken: Address already in use"
    KESTRA_COM1=tcp:127.0.0.1 standin dsz.com port 1 sz first.bin
    expect_status 1
    expect_message "port 1 (tcp:127.0.0.1) is not a connection kestra can make: it names no port number (HOST:PORT)"
    KESTRA_COM1=tcp-listen:99999 standin dsz.com port 1 rz "$work/in"
    expect_status 1
    expect_message "\"99999\" is not a port number from 1 to 65535"
    ;;
*)
    fail "no such case"
    ;;
esac
echo "ok: $case_name"
