#!/usr/bin/env bash
# The demo's virtual line (standins/virtual-line.sh) as the demo runs it, keys coming from
# a pipe: the transfers it offers work and the script prints no shell error of its own
# (a line that is gone, a read of the closed line), during a transfer or as it ends.
#   demo_line_test.sh CASE STANDIN_DIR
set -u
case_name=${1:?case}
bin=$(cd "${2:?standin dir}" && pwd)

# The virtual line sets KESTRA_COM1 for the session itself.
line_kind=demo-line
# shellcheck source-path=SCRIPTDIR source=line_common.sh
. "$(dirname "$0")/line_common.sh"

mkdir -p "$work/out" "$work/in"
printf 'A file to send, forty bytes long.......\r\n' > "$work/out/hello.txt"

# session STEP...: the steps run one after another over one virtual line, with the
# script's standard input a pipe; what the script itself writes is kept in script.err.
session() {
    {
        echo "cd '$work/out' || exit 1"
        for step in "$@"; do
            echo "timeout 90 $bin/$step >>'$work/standin.out' 2>&1 || { echo 'failed: $step'; exit 1; }"
        done
    } > "$work/session.sh"
    # As in the demo, the stand-ins are on PATH for the peer too.
    printf 'keys' | PATH="$bin:$PATH" timeout 300 "$(dirname "$0")/../virtual-line.sh" "$work/line" \
        bash "$work/session.sh" > "$work/script.out" 2> "$work/script.err" ||
        fail "the session failed: $(cat "$work/script.out" "$work/standin.out")"
    if grep -E 'line [0-9]+:|Input/output error|No such file' "$work/script.err"; then
        fail "the virtual line printed shell errors"
    fi
}

case $case_name in
ymodem_send)
    session "dsz.com port 1 sb hello.txt" "dsz.com port 1 sz hello.txt"
    cmp -s "$work/out/hello.txt" "$work/line/received/hello.txt" || fail "hello.txt not received"
    # Received by the stand-in's own YMODEM receiver, which answers at once (rb waits a
    # second at each step: a 40-byte file took seconds).
    grep -q 'running dsz.com port 1 rb' "$work/line/peer.log" || fail "not the stand-in's receiver"
    ;;
resume)
    # A resume of a receive with nothing to resume receives the peer's samples whole.
    session "dsz.com port 1 rz -r $work/in" "dsz.com port 1 rz $work/in"
    [ -s "$work/in/SAMPLE1.TXT" ] || fail "no sample received: $(ls "$work/in")"
    ;;
*) fail "unknown case" ;;
esac
echo "ok: $case_name"
