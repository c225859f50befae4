# shellcheck shell=bash
# What the line-level test scripts share, sourced after they set case_name, and
# line_kind (the scratch directory's name) and stall_seconds when they want others:
# the scratch directory, its cleanup, fail, the stand-ins' environment and a fresh socat pty
# pair. KEEP_WORK=1 keeps the scratch directory of a run.
case_name=${case_name:?set before sourcing}
work=$(mktemp -d "/tmp/standin-${line_kind:-line}-XXXXXX")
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
