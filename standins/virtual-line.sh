#!/usr/bin/env bash
# A virtual serial line with a peer at its far end, for trying the stand-ins (and kestra)
# without a modem or a second machine.
#
#   virtual-line.sh DIR                 start the line and the peer; Ctrl+C stops them
#   virtual-line.sh DIR COMMAND ARGS... start them, run COMMAND with KESTRA_COM1 set to the
#                                       line, stop them when COMMAND ends
#
# The line is a socat pty pair: DIR/line is the near end (the serial port of port 1, so
# KESTRA_COM1=DIR/line), the peer holds the far end. The peer waits for a transfer to begin
# and takes the other side of it:
#   - what is sent to it (ZMODEM, YMODEM, Kermit or JModem) lands in DIR/received/ (JModem
#     sends no name: its file is JMODEM.BIN, or JMODEM.BIN.0 and so on);
#   - a receive started at the near end (ZMODEM, YMODEM or Kermit) gets the files in
#     DIR/samples/ (two small files are put there when it is empty); a JModem receive gets
#     the first of them.
# It tells the protocol from the first bytes on the line; while the line is quiet it
# writes a "C" now and then, which a waiting YMODEM sender answers. What it did is logged
# in DIR/peer.log. It needs socat, lrzsz and gkermit, and for JModem the jmodem stand-in on
# PATH; with dsz.com on PATH too, a YMODEM send is received by the stand-in's own receiver.
#
# The peer's program reads the line through a pipe: on a pty lrzsz's tcflush would drop the
# last bytes of a handshake (tcdrain does not wait there as it does on a UART), and a pipe
# has nothing to flush. The stand-ins need nothing of the kind: they own their line.
set -u

usage="usage: virtual-line.sh DIR [COMMAND [ARGS...]]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
mkdir -p "$1" || exit 1
dir=$(cd "$1" && pwd)
shift

for tool in socat:socat sz:lrzsz rz:lrzsz sb:lrzsz rb:lrzsz gkermit:gkermit; do
    if ! command -v "${tool%%:*}" > /dev/null; then
        echo "virtual-line: ${tool%%:*} is not installed (install the Debian package ${tool#*:})" >&2
        exit 1
    fi
done

near=$dir/line
far=$dir/.line-far
received=$dir/received
samples=$dir/samples
log=$dir/peer.log
mkdir -p "$received" "$samples"
if [ -z "$(ls -A "$samples")" ]; then
    printf 'A sample file, sent by the peer at the far end of the virtual line.\r\n' \
        > "$samples/SAMPLE1.TXT"
    head -c 20000 /dev/urandom > "$samples/SAMPLE2.BIN"
fi
: > "$log"

pids=()
stop() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null; done
    wait 2> /dev/null
    rm -f "$near" "$far" "$dir/.peer-first" "$dir/.peer-in"
}
trap stop EXIT
trap 'exit 130' INT TERM HUP

rm -f "$near" "$far"
socat "pty,raw,echo=0,link=$near" "pty,raw,echo=0,link=$far" 2>> "$log" &
pids+=($!)
for _ in $(seq 100); do [ -e "$near" ] && [ -e "$far" ] && break; sleep 0.1; done
[ -e "$far" ] || { echo "virtual-line: socat made no pty pair (see $log)" >&2; exit 1; }

# What the first bytes from the near end (hex, each byte followed by a blank) say it is
# doing.
classify() {
    # JModem calls with NAKs alone, sender and receiver alike.
    if [[ $1 =~ ^(\ 15)+\ +$ ]]; then
        echo jmodem-caller
        return
    fi
    case "$1" in
    *" 2a 2a 18 42 30 31 "*) echo zmodem-receiver ;;               # ZRINIT
    *" 2a 2a 18 42 30 30 "* | *" 72 7a 0d "*) echo zmodem-sender ;; # ZRQINIT, "rz\r"
    *" 6b 65 72 6d 69 74 20 2d 69 "*) echo kermit-sender ;;         # "kermit -i": C-Kermit's start
    *" 01 "??" "??" 53 "*) echo kermit-sender ;;                    # a Send-Init packet
    *" 01 "??" "??" 4e "*) echo kermit-receiver ;;                  # a NAK: a receive waits
    " 01 00 ff "* | " 02 00 ff "*) echo ymodem-sender ;;           # block 0, after our "C"
    *" 43 "* | *" 15 "* | *" 47 "*) echo ymodem-receiver ;;         # "C", NAK or "G"
    *) echo unknown ;;
    esac
}

peer() {
    local first=$dir/.peer-first in=$dir/.peer-in
    rm -f "$in"
    mkfifo "$in"
    while :; do
        # Errors first to /dev/null: once the script ends, the line is gone.
        stty raw -echo -ixon -ixoff -crtscts 2> /dev/null < "$far" || return
        : > "$first"
        if ! timeout 0.3 dd bs=512 count=1 status=none 2> /dev/null < "$far" > "$first" ||
            [ ! -s "$first" ]; then
            printf 'C' > "$far" # a YMODEM sender waits for this: it is not kept waiting long
            continue
        fi
        local hex kind
        hex="$(od -An -v -tx1 "$first" | tr -s ' \n' '  ') "
        kind=$(classify "$hex")
        if [ "$kind" = unknown ]; then # the start of something longer, maybe
            timeout 0.5 dd bs=512 count=1 status=none 2> /dev/null < "$far" >> "$first"
            hex="$(od -An -v -tx1 "$first" | tr -s ' \n' '  ') "
            kind=$(classify "$hex")
        fi
        local program=()
        if [ "$kind" = ymodem-sender ] && command -v dsz.com > /dev/null; then
            # The stand-in's own YMODEM receiver answers at once where rb waits about a
            # second at each step; the sender sends its header again when it is answered
            # with a "C" instead of an acknowledgement.
            {
                echo "$(date +%T) the near end is a ymodem-sender: running dsz.com port 1 rb"
                KESTRA_COM1=$far KESTRA_PAUSE=never KESTRA_LOG=$dir/peer-transfers.log \
                    timeout 600 dsz.com port 1 rb "$received" 2>&1
                echo "$(date +%T) dsz.com ended with status $?"
            } >> "$log"
            continue
        fi
        if [ "$kind" = jmodem-caller ]; then
            # Answered here, the near end's next bytes tell: a block from a sender, nothing
            # from a receiver, which waits for one. The jmodem at this end calls again, and
            # a sender sends its block again for that call.
            printf '\006' > "$far"
            : > "$first"
            timeout 1 dd bs=512 count=1 status=none < "$far" > "$first" 2> /dev/null
            local jmodem=(jmodem "r1$received/JMODEM.BIN") side=sender
            if [ ! -s "$first" ]; then
                side=receiver
                jmodem=(jmodem "s1$(find "$samples" -maxdepth 1 -type f | sort | head -n 1)")
            fi
            {
                echo "$(date +%T) the near end is a JModem $side: running ${jmodem[*]}"
                KESTRA_COM1=$far KESTRA_PAUSE=never KESTRA_LOG=$dir/peer-transfers.log \
                    timeout 600 "${jmodem[@]}" 2>&1
                echo "$(date +%T) jmodem ended with status $?"
            } >> "$log"
            continue
        fi
        case $kind in
        zmodem-receiver) program=(sz -b) ;;
        ymodem-receiver) program=(sb -k) ;;
        kermit-receiver) program=(gkermit -P -i -s) ;;
        zmodem-sender) program=(rz -b -E --junk-path) ;;
        ymodem-sender) program=(rb -b -E --junk-path) ;;
        kermit-sender) program=(gkermit -P -i -r) ;;
        *)
            echo "$(date +%T) not a transfer:${hex:0:60}" >> "$log"
            continue
            ;;
        esac
        local workdir=$received
        if [[ $kind == *receiver ]]; then
            workdir=$samples
            for sample in "$samples"/*; do program+=("${sample##*/}"); done
        fi
        echo "$(date +%T) the near end is a $kind: running ${program[*]}" >> "$log"
        # The program gets the bytes already read, then the line.
        (cat "$first"; exec cat 2> /dev/null < "$far") > "$in" &
        local feeder=$!
        (cd "$workdir" && timeout 600 "${program[@]}" < "$in" > "$far" 2>> "$log")
        echo "$(date +%T) ${program[0]} ended with status $?" >> "$log"
        kill "$feeder" 2> /dev/null
        wait "$feeder" 2> /dev/null
    done
}
peer &
pids+=($!)

export KESTRA_COM1=$near
if [ $# -gt 0 ]; then
    "$@"
    exit $?
fi
echo "virtual-line: port 1 is $near"
echo "  export KESTRA_COM1=$near"
echo "  files sent to the peer land in $received; it answers receives from $samples"
echo "  Ctrl+C stops the line"
while :; do sleep 3600; done
