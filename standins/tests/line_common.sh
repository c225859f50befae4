# shellcheck shell=bash
# What the line-level test scripts share. Sourced after a script sets case_name and bin (the
# stand-ins' directory) and, where it wants other than the defaults: line_kind (the scratch
# directory's name), stall_seconds, standin_timeout, noflush (the far end's library, below)
# and receive_areas=none. Here: the scratch directory and its cleanup, fail, the stand-ins'
# environment, a fresh socat pty pair, the far end on it and relays before it, and the checks
# of what a stand-in did. KEEP_WORK=1 keeps the scratch directory of a run.
case_name=${case_name:?set before sourcing}
bin=${bin:?set before sourcing}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "/tmp/standin-${line_kind:-line}-XXXXXX")
chmod 755 "$work"
# shellcheck disable=SC2034 # for the log checks of the scripts that source this
tab=$'\t'

# Everything started in the background goes in pids, every file system mounted in mounts.
pids=()
mounts=()
cleanup() {
    # timeout passes SIGTERM on to its program; SIGKILL would leave the program running.
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    sleep 0.2
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    wait 2>/dev/null
    if [ -z "${KEEP_WORK:-}" ]; then
        for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
        rm -rf "$work"
    fi
}
trap cleanup EXIT

fail() {
    echo "FAIL ($case_name): $*" >&2
    for f in "$work"/*.err "$work"/*.out; do
        [ -s "$f" ] && { echo "--- $f" >&2; tr '\r' '\n' < "$f" | tail -15 >&2; }
    done
    exit 1
}

# Nothing here waits for a key, and the log and state stay in the scratch directory.
export KESTRA_STALL_SECONDS=${stall_seconds:-60}
export KESTRA_PAUSE=never
export KESTRA_LOG=$work/transfers.log
export XDG_STATE_HOME=$work/state
near=$work/near
far=$work/far
export KESTRA_COM1=$near

# start_line [BYTES]: a fresh pty pair; with BYTES the line dies once that many bytes have
# come from the far end.
line_pid=
start_line() {
    local far_options=
    [ $# -gt 0 ] && far_options=",readbytes=$1"
    rm -f "$near" "$far"
    socat -d -d "pty,raw,echo=0,link=$near" "pty,raw,echo=0,link=$far$far_options" \
        2>"$work/socat.log" &
    line_pid=$!
    pids+=("$line_pid")
    for _ in $(seq 100); do [ -e "$near" ] && [ -e "$far" ] && return; sleep 0.1; done
    fail "socat made no pty pair"
}

# The far end's lrzsz stands for a program at the other end of a UART. There its tcdrain
# waits until its bytes have left, so the tcflush that follows drops only stale input; on a
# pty tcdrain returns at once and the flush drops the stand-in's reply, which has already
# arrived. So where a script names noflush (noflush.cpp), far and relayed_far run the far
# end alone with its flushes made no-ops; nothing the stand-ins start gets the library.
far_env=()
[ -n "${noflush:-}" ] && far_env=(env LD_PRELOAD="$noflush")

# Puts the far end in raw mode (a program killed there leaves its own mode) and drops
# whatever waits in its input.
far_reset() {
    stty raw -echo -ixon -ixoff -crtscts < "$far"
    timeout 0.5 cat "$far" > /dev/null
}

# far_on DEVICE DIR COMMAND...: a protocol program on DEVICE, in DIR, in the background.
far_pid=
far_on() {
    local device=$1 dir=$2
    shift 2
    # The far end of the line is a terminal: it is read and written both.
    # shellcheck disable=SC2094
    (cd "$dir" && exec "${far_env[@]}" timeout 90 "$@" < "$device" > "$device" 2>"$work/far.err") &
    far_pid=$!
    pids+=("$far_pid")
}

# far DIR COMMAND...: a protocol program at the far end of the line, in DIR.
far() {
    local dir=$1
    shift
    far_reset
    far_on "$far" "$dir" "$@"
}

# relay_through SCRIPT ARGS...: a second pty pair between the line's far end and $relayed,
# and the relay SCRIPT (beside this file) joining the two; what it prints is in relay.out.
relayed=$work/relayed.far
relay_pid=
relayed_pid=
relay_through() {
    local script=$1
    shift
    rm -f "$work/relayed.near" "$relayed"
    : > "$work/relay.out"
    socat "pty,raw,echo=0,link=$work/relayed.near" "pty,raw,echo=0,link=$relayed" 2>/dev/null &
    relayed_pid=$!
    pids+=("$relayed_pid")
    for _ in $(seq 100); do [ -e "$relayed" ] && break; sleep 0.1; done
    python3 "$here/$script" "$far" "$work/relayed.near" "$@" > "$work/relay.out" &
    relay_pid=$!
    pids+=("$relay_pid")
    sleep 0.2
}

# The far end behind corrupting_relay.py, which changes the byte at OFFSET of what the far
# end sends or with hold stops it there: relayed_far DIR OFFSET change|hold COMMAND...
relayed_far() {
    local dir=$1 offset=$2 mode=$3
    shift 3
    local hold=()
    [ "$mode" = hold ] && hold=(hold)
    far_reset
    relay_through corrupting_relay.py "$offset" "${hold[@]}"
    far_on "$relayed" "$dir" "$@"
}

# held_receive DIR FILE NAME ARGS...: the stand-in NAME receiving in the background, from
# the scratch directory (its pid in killed, its messages in killed.err), until a relay that
# holds has stopped the stream and over 100 KiB of FILE is in a receive area in DIR: the
# path of that part in partial, empty when none came.
held_receive() {
    local dir=$1 file=$2 program=$3
    shift 3
    (cd "$work" && exec "$bin/$program" "$@" 2>"$work/killed.err") &
    killed=$!
    pids+=("$killed")
    partial=
    for _ in $(seq 600); do
        partial=$(find "$dir" -path "*/.kestra-receive-$(id -u)/*/$file" -size +100k | head -n 1)
        [ -n "$partial" ] && grep -q held "$work/relay.out" && break
        sleep 0.05
    done
}

far_wait() {
    wait "$far_pid"
    local status=$?
    [ "$status" -eq 0 ] || fail "the far end ended with status $status"
}

# For lines that are TCP connections: a loopback port nobody listens on now.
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

# standin [VARIABLE=VALUE...] NAME ARGS...: runs a stand-in (NAME from $bin unless it is a
# path) from the current directory with those settings; its messages go to
# $work/standin.err, its status to $status.
status=
standin() {
    local settings=()
    while [[ $1 == *=* ]]; do
        settings+=("$1")
        shift
    done
    local program=$1
    shift
    case $program in */*) ;; *) program=$bin/$program ;; esac
    timeout "${standin_timeout:-90}" env "${settings[@]}" "$program" "$@" 2>"$work/standin.err"
    status=$?
}

# gk_standin NAME ARGS...: a stand-in with G-Kermit alone on PATH (and what it runs: sh and
# stty).
gk_standin() {
    if [ ! -d "$work/gk" ]; then
        mkdir "$work/gk"
        for tool in gkermit sh stty; do ln -s "$(command -v "$tool")" "$work/gk/$tool"; done
    fi
    standin PATH="$work/gk" "$@"
}

expect_status() {
    [ "$status" = "$1" ] || fail "status $status, expected $1"
}

# A message the stand-in wrote, on a line of its own or after a progress line's CR.
expect_message() {
    tr '\r' '\n' < "$work/standin.err" | grep -qF -- "$1" || fail "no message \"$1\""
}

same() {
    cmp -s "$1" "$2" || fail "$2 differs from $1"
}

# expect_only DIR NAMES...: nothing of a receive is left in DIR but the files named, and the
# user's hidden directory of receive areas when it holds only the records of partial files.
# With receive_areas=none that directory counts as any other entry.
expect_only() {
    local dir=$1
    shift
    local found records=()
    if [ "${receive_areas:-}" != none ] &&
        [ -z "$(find "$dir"/.kestra-receive-* -mindepth 1 ! -name 'partial-*' -print -quit 2>/dev/null)" ]; then
        records=(! -name ".kestra-receive-*")
    fi
    found=$(find "$dir" -mindepth 1 -maxdepth 1 "${records[@]}" -printf '%f\n' | sort | tr '\n' ' ')
    local wanted=
    [ $# -gt 0 ] && wanted=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    [ "$found" = "$wanted" ] || fail "$dir holds \"$found\", expected \"$wanted\""
}

# kept_part KEPT SENT [WHAT]: the file kept is a true beginning of the one sent, and shorter;
# WHAT (a protocol, a round) leads the failure.
kept_part() {
    local kept size what=${3:+$3: }
    kept=$(stat -c %s "$1" 2>/dev/null || echo 0)
    size=$(stat -c %s "$2")
    if [ "$kept" -eq 0 ] || [ "$kept" -ge "$size" ]; then fail "${what}kept $kept of $size bytes of $2"; fi
    cmp -s -n "$kept" "$1" "$2" || fail "$what$1 is not the beginning of $2"
}
