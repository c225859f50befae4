#!/usr/bin/env bash
# What a receive does with the files that arrive and the files already here, over a virtual
# serial line (a socat pty pair, the stand-in at the near end as KESTRA_COM1, lrzsz,
# C-Kermit or G-Kermit at the far end): resumes, recovered leftovers, full disks, names and
# dates. One case per run:
#   received_test.sh CASE STANDIN_DIR NOFLUSH_LIBRARY
# Every file is compared byte for byte. Waits are generous and nothing is timed.
# KEEP_WORK=1 keeps the scratch directory of a run to look at.
set -u
case_name=$1
bin=$(cd "$2" && pwd)
noflush=$(realpath "$3")

work=$(mktemp -d /tmp/standin-received-XXXXXX)
chmod 755 "$work"
pids=()
mounts=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    wait 2>/dev/null
    [ -n "${KEEP_WORK:-}" ] || for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($case_name): $*" >&2
    for f in "$work"/*.err; do [ -s "$f" ] && { echo "--- $f" >&2; tr '\r' '\n' < "$f" | tail -15 >&2; }; done
    exit 1
}

# The far end stands for a program on a UART, where tcdrain waits until its bytes have left
# and the tcflush after it drops only stale input; on a pty tcdrain returns at once and the
# flush drops the stand-in's reply. So the far end alone runs with lrzsz's flushes made
# no-ops (see noflush.cpp); the stand-ins own their line and need nothing of the kind.
far_env=(env LD_PRELOAD="$noflush")
export KESTRA_STALL_SECONDS=30
export KESTRA_PAUSE=never
export KESTRA_LOG=$work/transfers.log
export XDG_STATE_HOME=$work/state
near=$work/near
far=$work/far
export KESTRA_COM1=$near
tab=$(printf '\t')

# start_line [BYTES]: a fresh pty pair; with BYTES the line dies once that many bytes have
# come from the far end.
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

far_reset() {
    stty raw -echo -ixon -ixoff -crtscts < "$far"
    timeout 0.5 cat "$far" > /dev/null
}

# far DIR COMMAND...: a protocol program at the far end, in DIR, in the background.
far_pid=
far() {
    local dir=$1
    shift
    far_reset
    # shellcheck disable=SC2094 # a terminal: read and written on purpose
    (cd "$dir" && exec "${far_env[@]}" timeout 90 "$@" < "$far" > "$far" 2>"$work/far.err") &
    far_pid=$!
    pids+=("$far_pid")
}

# C-Kermit at the far end sending FILES from DIR: far_ckermit DIR FILES...
far_ckermit() {
    local dir=$1
    shift
    far "$dir" kermit -Y -B -C "set line $far, set carrier-watch off, set flow none, set file type binary, send $*, exit" -l "$far"
}

far_wait() {
    wait "$far_pid"
    local status=$?
    [ "$status" -eq 0 ] || fail "the far end ended with status $status"
}

status=
standin() {
    local program=$1
    shift
    timeout 120 "$bin/$program" "$@" 2>"$work/standin.err"
    status=$?
}

# A stand-in with G-Kermit alone on PATH (and what it runs: sh and stty).
gk_standin() {
    local program=$1
    shift
    if [ ! -d "$work/gk" ]; then
        mkdir "$work/gk"
        for tool in gkermit sh stty; do ln -s "$(command -v "$tool")" "$work/gk/$tool"; done
    fi
    timeout 120 env PATH="$work/gk" "$bin/$program" "$@" 2>"$work/standin.err"
    status=$?
}

expect_status() {
    [ "$status" = "$1" ] || fail "status $status, expected $1"
}

expect_message() {
    grep -qF -- "$1" "$work/standin.err" || fail "no message \"$1\""
}

expect_log() {
    grep -qF -- "$1" "$KESTRA_LOG" || fail "no log line with \"$1\""
}

same() {
    cmp -s "$1" "$2" || fail "$2 differs from $1"
}

# Nothing of a receive is left in dir but the files named (and the user's hidden directory
# of receive areas when it holds only the records of partial files).
expect_only() {
    local dir=$1
    shift
    local found records=()
    if [ -z "$(find "$dir"/.kestra-receive-* -mindepth 1 ! -name 'partial-*' -print -quit 2>/dev/null)" ]; then
        records=(! -name ".kestra-receive-*")
    fi
    found=$(find "$dir" -mindepth 1 -maxdepth 1 "${records[@]}" -printf '%f\n' | sort | tr '\n' ' ')
    local wanted=
    [ $# -gt 0 ] && wanted=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    [ "$found" = "$wanted" ] || fail "$dir holds \"$found\", expected \"$wanted\""
}

# The first bytes of the file that arrived are those of the one sent: kept_prefix KEPT SENT
kept_prefix() {
    local kept
    kept=$(stat -c %s "$1" 2>/dev/null || echo 0)
    [ "$kept" -gt 0 ] || fail "nothing of $2 was kept"
    cmp -s -n "$kept" "$1" "$2" || fail "$1 is not the beginning of $2"
}

# A small file system of SIZE on dir, as root: small_disk DIR SIZE (false when it cannot be had).
small_disk() {
    [ "$(id -u)" = 0 ] || return 1
    mount -t tmpfs -o "size=$2" kestra-full "$1" 2>/dev/null || return 1
    mounts+=("$1")
}

skip() {
    echo "$1: skipping"
    echo "ok: $case_name"
    exit 0
}

mkdir -p "$work/in" "$work/farout" "$work/farrx"

case $case_name in
full_disk_sizes)
    # A receive onto a full disk keeps every byte that reached it, under the file's name,
    # whatever the sizes: the file system and the file (KiB).
    for pair in 128:300 1024:3072 1024:1536 4096:5120; do
        disk=${pair%%:*}
        file=${pair##*:}
        for protocol in zmodem ymodem ymodem_g kermit gkermit; do
            rm -f "$work/farout/big.bin"
            head -c $((file * 1024)) /dev/urandom > "$work/farout/big.bin"
            umount "$work/in" 2>/dev/null
            small_disk "$work/in" "${disk}k" || skip "a small file system needs root and tmpfs"
            start_line
            case $protocol in
            zmodem) far "$work/farout" sz -b big.bin; standin dsz.com port 1 rz "$work/in" ;;
            ymodem) far "$work/farout" sb -k big.bin; standin dsz.com port 1 rb "$work/in" ;;
            ymodem_g) far "$work/farout" sb -k big.bin; standin dsz.com port 1 rb -g "$work/in" ;;
            kermit) far "$work/farout" gkermit -P -i -s big.bin; standin superk p1 s9600 m rsb f "$work/in" ;;
            gkermit) far "$work/farout" gkermit -P -i -s big.bin; gk_standin superk p1 s9600 m rsb f "$work/in" ;;
            esac
            [ "$status" = 1 ] || fail "$protocol, $pair: status $status, expected 1"
            expect_message "no space left in $work/in"
            kept_prefix "$work/in/big.bin" "$work/farout/big.bin"
            expect_message "big.bin: $(stat -c %s "$work/in/big.bin") bytes, $work/in/big.bin, received, may be incomplete"
            expect_only "$work/in" big.bin
            kill -9 "$far_pid" "$line_pid" 2>/dev/null
            wait "$far_pid" "$line_pid" 2>/dev/null
            echo "$protocol $pair: kept $(stat -c %s "$work/in/big.bin")"
        done
    done
    ;;
full_disk_resume)
    # The part a full disk kept is recorded, and resumed once there is room.
    small_disk "$work/in" 128k || skip "a small file system needs root and tmpfs"
    head -c 300000 /dev/urandom > "$work/farout/big.bin"
    start_line
    far "$work/farout" sz -b big.bin
    standin dsz.com port 1 rz "$work/in"
    expect_status 1
    wait "$far_pid"
    kept=$(stat -c %s "$work/in/big.bin")
    mount -o remount,size=2m "$work/in" || fail "cannot make room"
    # What the sender said after rz was gone (its cancel among it) is not for the next run.
    timeout 1 cat "$near" > /dev/null
    far "$work/farout" sz -b big.bin
    standin dsz.com port 1 rz -r "$work/in"
    expect_status 0
    far_wait
    same "$work/farout/big.bin" "$work/in/big.bin"
    expect_message "big.bin: 300000 bytes, $work/in/big.bin, resumed from $kept bytes"
    expect_log "$work/in/big.bin${tab}300000${tab}"
    expect_only "$work/in" big.bin
    ;;
*)
    fail "no case $case_name"
    ;;
esac
echo "ok: $case_name"
