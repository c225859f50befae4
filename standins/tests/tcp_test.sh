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

line_kind=tcp
stall_seconds=30
# shellcheck source-path=SCRIPTDIR source=line_common.sh
. "$(dirname "$0")/line_common.sh"

# far_run DIR COMMAND...: COMMAND at the far end, in DIR, in the background; what it says
# (and what socat and the program under it say) goes to far.err.
far_pid=
far_run() {
    local dir=$1
    shift
    (cd "$dir" && exec timeout 90 "$@") 2>>"$work/far.err" &
    far_pid=$!
    pids+=("$far_pid")
}
# far_listen PORT DIR COMMAND: socat takes one call on PORT and runs COMMAND (a shell
# command) in DIR on it; far_call PORT DIR COMMAND calls PORT, again and again until the
# stand-in there takes the call.
far_listen() {
    far_run "$2" socat "TCP-LISTEN:$1,bind=127.0.0.1,reuseaddr" "SYSTEM:$3"
    wait_listening "$1"
}
far_call() {
    far_run "$2" socat "TCP:127.0.0.1:$1,retry=600,interval=0.1" "SYSTEM:$3"
}
# Kermit at the far end wants a terminal: socat gives it a pty. far_listen_pty and
# far_call_pty PORT DIR COMMAND, as above.
far_listen_pty() {
    far_run "$2" socat "TCP-LISTEN:$1,bind=127.0.0.1,reuseaddr" "EXEC:$3,pty,setsid,ctty,raw,echo=0"
    wait_listening "$1"
}
far_call_pty() {
    far_run "$2" socat "TCP:127.0.0.1:$1,retry=600,interval=0.1" "EXEC:$3,pty,setsid,ctty,raw,echo=0"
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

fresh() {
    rm -rf "${work:?}/in" "${work:?}/farrx"
    mkdir -p "$work/in" "$work/farrx"
}

# text_over_telnet send|receive PEER_OPTION "FAR COMMAND" STANDIN ARGS...: text.bin sent to
# (or received from) a far end speaking telnet with PEER_OPTION, byte for byte; a receive
# gets the directory $work/in as its last argument. From $work/out, on port $port.
text_over_telnet() {
    local way=$1 option=$2 far_command=$3 far_dir=$work/farrx arrived=$work/farrx/text.bin
    shift 3
    fresh
    if [ "$way" = receive ]; then
        far_dir=$work/out arrived=$work/in/text.bin
        set -- "$@" "$work/in"
    fi
    # shellcheck disable=SC2086 # the far command is its words
    far_telnet listen "$port" "$far_dir" "$option" $far_command
    standin "$@"
    expect_status 0
    far_wait
    same "$work/out/text.bin" "$arrived"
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
    far_call_pty "$port" "$work/farrx" "gkermit -i -q -r"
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
    text_over_telnet receive --refuse-binary "sz -b text.bin" dsz.com port 1 rz
    text_over_telnet send --refuse-binary "rb -b" dsz.com port 1 sb text.bin
    text_over_telnet receive --refuse-binary "sb -k text.bin" dsz.com port 1 rb
    text_over_telnet send --refuse-binary "gkermit -i -q -r" superk p1 s115200 m ssb f text.bin
    # A far end that takes the request for binary without a word (DOSBox's serial port) and
    # translates nothing: binary both ways, no NUL added after a CR, none taken away.
    text_over_telnet send --quiet-binary "rz -b" dsz.com port 1 sz text.bin
    text_over_telnet receive --quiet-binary "sz -b text.bin" dsz.com port 1 rz
    ;;
jmodem)
    # JModem, the stand-in's own, between two stand-ins over a connection: raw, then both
    # ends speaking telnet to each other, with 0xFF-heavy files.
    port=$(free_port)
    for kind in tcp telnet; do
        fresh
        far_run "$work/farrx" env KESTRA_COM1="$kind-listen:$port" "$bin/jmodem" "r1$work/farrx/values.bin"
        wait_listening "$port"
        cd "$work/out" && KESTRA_COM1=$kind:127.0.0.1:$port standin jmodem "s1values.bin"
        expect_status 0
        far_wait
        same "$work/out/values.bin" "$work/farrx/values.bin"
        far_run "$work/out" env KESTRA_COM1="$kind-listen:$port" "$bin/jmodem" "s1ff.bin"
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
    far_listen "$port" "$work/out" "sz -b big.bin,readbytes=600000"
    standin dsz.com port 1 rz "$work/in"
    [ "$status" != 0 ] || fail "a receive cut off ended with status 0"
    wait "$far_pid"
    kept_part "$work/in/big.bin" "$work/out/big.bin"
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
