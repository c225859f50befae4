#!/usr/bin/env bash
# The stand-ins over a virtual serial line: a socat pty pair, the stand-in at the near end
# (KESTRA_COM1), lrzsz or G-Kermit at the far end. One case per run:
#   line_test.sh CASE STANDIN_DIR FAR_END_NOFLUSH_LIBRARY
# Every transferred file is compared byte for byte. Waits are generous and nothing is timed.
# KEEP_WORK=1 keeps the scratch directory of a run to look at.
set -u
case_name=$1
bin=$(cd "$2" && pwd)
# The far end alone gets the library that makes its flushes no-ops (far_env, line_common.sh).
noflush=$(realpath "$3")

stall_seconds=30
# shellcheck source-path=SCRIPTDIR source=line_common.sh
. "$(dirname "$0")/line_common.sh"

holds_entries() {
    [ -n "$(find "$1" -mindepth 1 -maxdepth 1 -print -quit)" ]
}

mkdir -p "$work/out" "$work/in" "$work/farrx" "$work/farout"
head -c 300000 /dev/urandom > "$work/out/first.bin"
head -c 70001 /dev/urandom > "$work/out/Second File.bin"
cp "$work/out/first.bin" "$work/out/Second File.bin" "$work/farout/"

case $case_name in
zmodem_send)
    start_line
    far "$work/farrx" rz -b
    cd "$work/out" && standin dsz.com port 1 sz first.bin "Second File.bin"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/farrx/first.bin"
    same "$work/out/Second File.bin" "$work/farrx/Second File.bin"
    # Wildcards are the stand-in's, as they were DSZ's.
    rm "$work/farrx/"*
    far "$work/farrx" rz -b
    cd "$work" && standin dsz.com port 1 sz "out/*.BIN"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/farrx/first.bin"
    same "$work/out/Second File.bin" "$work/farrx/Second File.bin"
    ;;
zmodem_receive)
    start_line
    far "$work/farout" sz -b first.bin "Second File.bin"
    standin dsz.com port 1 rz "$work/in"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    same "$work/out/Second File.bin" "$work/in/Second File.bin"
    expect_only "$work/in" first.bin "Second File.bin"
    ;;
zmodem_resume)
    # The line goes dead after half the file has come.
    size=$(stat -c %s "$work/out/first.bin")
    start_line $((size / 2))
    far "$work/farout" sz -b first.bin
    standin dsz.com port 1 rz "$work/in"
    [ "$status" != 0 ] || fail "a receive cut off ended with status 0"
    wait "$line_pid"
    kept_part "$work/in/first.bin" "$work/out/first.bin"
    # The resume, on a line that would die before three quarters of the file could cross it.
    start_line $((size * 3 / 4))
    far "$work/farout" sz -b first.bin
    standin dsz.com port 1 rz -r "$work/in"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    expect_only "$work/in" first.bin
    ;;
killed_standin)
    # The far end stops in the middle of a file; the stand-in, waiting on the live line, is
    # killed. Its protocol program must go with it, and its receive area stays behind.
    # A relay holds the stream back at a point in the middle: the transfer is never over
    # before the stand-in is killed, however fast the line.
    head -c 5000000 /dev/urandom > "$work/farout/big.bin"
    start_line
    relayed_far "$work/farout" 1000000 hold sz -b big.bin
    held_receive "$work/in" big.bin dsz.com port 1 rz "$work/in"
    [ -n "$partial" ] || fail "nothing received"
    receiver=$(pgrep -x -P "$killed" rz)
    [ -n "$receiver" ] || fail "no protocol program under the stand-in"
    kill -9 "$killed"
    wait "$killed" 2>/dev/null
    # Killed with its stand-in, it is gone at once; left alone it would wait on the line.
    for _ in $(seq 20); do
        state=$(awk '{print $3}' "/proc/$receiver/stat" 2>/dev/null)
        [ -z "$state" ] || [ "$state" = Z ] && break
        sleep 0.1
    done
    [ -z "$state" ] || [ "$state" = Z ] || fail "the protocol program outlived its stand-in"
    kill -9 "$(pgrep -P "$far_pid")" "$far_pid" 2>/dev/null
    left=$(cd "$work/in" && ls -A)
    [ "$left" = ".kestra-receive-$(id -u)" ] || fail "no receive areas left, found \"$left\""
    area=$left/$(cd "$work/in/$left" && ls -A)
    # The next receive there recovers it: the partial file is moved in and resumed.
    start_line
    far "$work/farout" sz -b big.bin
    standin dsz.com port 1 rz -r "$work/in"
    expect_status 0
    far_wait
    expect_message "an interrupted transfer left files in $work/in/$area; they are recovered now"
    same "$work/farout/big.bin" "$work/in/big.bin"
    expect_only "$work/in" big.bin
    ;;
no_overwrite)
    start_line
    # A sender asking for crash recovery would have lrzsz rewrite an existing file.
    echo "existing" > "$work/in/first.bin"
    far "$work/farout" sz -b -r first.bin
    standin dsz.com port 1 rz "$work/in"
    expect_status 0
    far_wait
    [ "$(cat "$work/in/first.bin")" = existing ] || fail "the existing file was changed"
    same "$work/out/first.bin" "$work/in/first.bin.0"
    expect_message "first.bin already exists; the received file is kept as first.bin.0"
    # A resume finding a longer file of the same name, which lrzsz would rewrite from the
    # start, keeps it.
    head -c 400000 /dev/urandom > "$work/in/Second File.bin"
    cp "$work/in/Second File.bin" "$work/longer"
    far "$work/farout" sz -b "Second File.bin"
    standin dsz.com port 1 rz -r "$work/in"
    far_wait
    same "$work/longer" "$work/in/Second File.bin"
    same "$work/out/Second File.bin" "$work/in/Second File.bin.0"
    expect_message "Second File.bin already exists; the received file is kept as Second File.bin.0"
    expect_only "$work/in" first.bin first.bin.0 "Second File.bin" "Second File.bin.0"
    ;;
ymodem_send)
    start_line
    far "$work/farrx" rb -b
    cd "$work/out" && standin dsz.com port 1 sb first.bin "Second File.bin"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/farrx/first.bin"
    same "$work/out/Second File.bin" "$work/farrx/Second File.bin"
    ;;
ymodem_g)
    start_line
    "$bin/dsz.com" 2>&1 | grep -q "receive with YMODEM-G: streamed" || fail "usage says nothing of YMODEM-G"
    # The same name twice in one batch: the second is kept under a new name.
    mkdir "$work/farout/again"
    head -c 1000 /dev/urandom > "$work/farout/again/first.bin"
    far "$work/farout" sb -k first.bin "Second File.bin" again/first.bin
    standin dsz.com port 1 rb -g "$work/in"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    same "$work/out/Second File.bin" "$work/in/Second File.bin"
    same "$work/farout/again/first.bin" "$work/in/first.bin.0"
    expect_only "$work/in" first.bin "Second File.bin" first.bin.0
    ;;
ymodem_g_damaged)
    # A relay between the line and the sender changes one byte of the stream: the transfer
    # is cancelled, and what is kept is only what arrived intact.
    start_line
    relayed_far "$work/farout" 150000 change sb -k first.bin "Second File.bin"
    standin dsz.com port 1 rb -g "$work/in"
    expect_status 1
    expect_message "YMODEM-G transfer cancelled: a block arrived damaged; first.bin is incomplete"
    expect_only "$work/in" first.bin
    kept=$(stat -c %s "$work/in/first.bin")
    if [ "$kept" -ge 150000 ] || [ "$kept" -le 100000 ]; then fail "kept $kept bytes"; fi
    cmp -s -n "$kept" "$work/in/first.bin" "$work/out/first.bin" || fail "the kept part differs"
    ;;
ymodem_g_ended)
    # The stream stops in the middle of a file and the stand-in is ended from outside: what
    # arrived is on disk before the receiver goes.
    start_line
    held=150000
    relayed_far "$work/farout" $held hold sb -k first.bin
    timeout 90 "$bin/dsz.com" port 1 rb -g "$work/in" 2>"$work/standin.err" &
    ended=$!
    pids+=("$ended")
    for _ in $(seq 600); do grep -q held "$work/relay.out" && break; sleep 0.1; done
    grep -q held "$work/relay.out" || fail "the stream never reached the hold"
    sleep 1
    kill -TERM "$ended"
    wait "$ended"
    status=$?
    [ "$status" != 0 ] || fail "a receive ended from outside ended with status 0"
    expect_only "$work/in" first.bin
    # All but the block cut off and the header: a block is 1029 bytes on the line.
    kept=$(stat -c %s "$work/in/first.bin")
    if [ "$kept" -gt "$held" ] || [ "$kept" -lt $((held - 3 * 1029)) ]; then fail "kept $kept bytes"; fi
    cmp -s -n "$kept" "$work/in/first.bin" "$work/out/first.bin" || fail "the kept part differs"
    ;;
line_settings)
    # While the protocol program runs, the line is as the user set it, in raw 8-bit mode;
    # afterwards it is as it was. (The program itself talks to the stand-in.)
    start_line
    mkdir "$work/fake"
    printf '#!/bin/sh\nstty -a < "%s" > "%s/seen"\n' "$near" "$work" > "$work/fake/sz"
    chmod 755 "$work/fake/sz"
    stty crtscts 9600 echo icanon < "$near"
    mode=$(stty -g < "$near")
    cd "$work/out" && PATH="$work/fake:$PATH" standin dsz.com port 1 sz first.bin
    expect_status 0
    for word in crtscts -echo -icanon cs8 -parenb -ixon -opost "speed 9600"; do
        grep -qe "$word" "$work/seen" || fail "the program saw no $word: $(cat "$work/seen")"
    done
    [ "$(stty -g < "$near")" = "$mode" ] || fail "the line was not put back in its mode"
    KESTRA_COM1_STTY="-crtscts 19200" PATH="$work/fake:$PATH" standin dsz.com port 1 sz first.bin
    expect_status 0
    if ! grep -qe "-crtscts" "$work/seen" || ! grep -q "speed 19200" "$work/seen"; then
        fail "KESTRA_COM1_STTY was not applied: $(cat "$work/seen")"
    fi
    [ "$(stty -g < "$near")" = "$mode" ] || fail "the line was not put back after KESTRA_COM1_STTY"
    rm "$work/seen"
    KESTRA_COM1_STTY="no-such-setting" PATH="$work/fake:$PATH" standin dsz.com port 1 sz first.bin
    expect_status 1
    expect_message "KESTRA_COM1_STTY (\"no-such-setting\") was not accepted by stty for port 1"
    [ ! -e "$work/seen" ] || fail "the transfer ran with settings stty refused"
    [ "$(stty -g < "$near")" = "$mode" ] || fail "the line was not put back after a refusal"
    ;;
results)
    # The summary and the log: one line a file, with its path and its size.
    start_line
    printf 'old' > "$work/in/first.bin"
    far "$work/farout" sz -b first.bin "Second File.bin"
    standin dsz.com port 1 rz "$work/in"
    expect_status 0
    far_wait
    expect_message "waiting for the sender on port 1 ($near"
    expect_message "first.bin: 300000 bytes, $work/in/first.bin.0, kept as first.bin.0"
    expect_message "Second File.bin: 70001 bytes, $work/in/Second File.bin, received"
    expect_message "2 files received, 370001 bytes in "
    grep -qF "${tab}receive${tab}port 1 $near${tab}$work/in/first.bin.0${tab}300000${tab}" \
        "$KESTRA_LOG" || fail "no log line for first.bin.0"
    grep -qF "${tab}$work/in/Second File.bin${tab}70001${tab}" "$KESTRA_LOG" ||
        fail "no log line for Second File.bin"
    # A refused send calls off the receiver already waiting, which then ends at once.
    far "$work/farrx" rz -b
    cd "$work/out" && standin dsz.com port 1 sz first.bin nothing.bin
    expect_status 1
    expect_message "0 files sent, 0 bytes in "
    wait "$far_pid"
    far_status=$?
    if [ "$far_status" -eq 0 ] || [ "$far_status" -eq 124 ]; then
        fail "the waiting receiver ended with status $far_status"
    fi
    grep -qF "${tab}send${tab}port 1 $near${tab}$work/out/nothing.bin${tab}-${tab}" \
        "$KESTRA_LOG" || fail "no log line for the refused send"
    # Kermit: an Error packet.
    far_reset
    timeout 8 cat "$far" > "$work/heard" &
    listener=$!
    pids+=("$listener")
    sleep 0.5
    standin superk p1 s9600 m ssb f nothing.bin
    expect_status 1
    wait "$listener"
    grep -qa "Transfer refused: nothing.bin" "$work/heard" || fail "no Kermit Error packet"
    # A log that can't be written is a warning, not a failed transfer.
    far "$work/farrx" rz -b
    KESTRA_LOG=$work/none/x.log standin dsz.com port 1 sz first.bin
    expect_status 0
    far_wait
    expect_message "warning: the transfer log $work/none/x.log cannot be written"
    ;;
gkermit_only)
    # superk with G-Kermit alone on PATH (and what it runs: sh and stty).
    start_line
    far "$work/farrx" gkermit -P -i -r
    cd "$work/out" && gk_standin superk p1 s9600 m ssb f first.bin "Second File.bin"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/farrx/first.bin"
    same "$work/out/Second File.bin" "$work/farrx/Second File.bin"
    far "$work/farout" gkermit -P -i -s first.bin
    gk_standin superk p1 s9600 m rsb f "$work/in/named.bin"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/named.bin"
    ;;
superk_send)
    start_line
    mode=$(stty -g < "$near")
    far "$work/farrx" gkermit -P -i -r
    cd "$work/out" && standin superk p1 s9600 m ssb f first.bin "Second File.bin"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/farrx/first.bin"
    same "$work/out/Second File.bin" "$work/farrx/Second File.bin"
    [ "$(stty -g < "$near")" = "$mode" ] || fail "the line was not put back in its mode"
    ;;
superk_receive)
    start_line
    far "$work/farout" gkermit -P -i -s first.bin "Second File.bin"
    # The port named relative to the current directory: C-Kermit opens it from elsewhere.
    cd "$work" && KESTRA_COM1=near standin superk p1 s9600 m rsb f in
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    same "$work/out/Second File.bin" "$work/in/Second File.bin"
    # A single-file receive as the named file; a name taken gets a new one.
    far "$work/farout" gkermit -P -i -s "Second File.bin"
    standin superk p1 s2400 m rs f "$work/in/first.bin"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    same "$work/out/Second File.bin" "$work/in/first.bin.0"
    # A sender's directories are dropped.
    far "$work/farout" gkermit -P -i -s first.bin -a ../../escaped.bin
    standin superk p1 s2400 m rs f "$work/in/"
    expect_status 0
    far_wait
    { [ ! -e "$work/escaped.bin" ] && [ ! -e /tmp/escaped.bin ]; } || fail "a file landed outside"
    same "$work/out/first.bin" "$work/in/escaped.bin"
    expect_only "$work/in" first.bin first.bin.0 "Second File.bin" escaped.bin
    ;;
staged_copy)
    # A staged transfer copies dsz.com into the transfer directory and runs it there.
    start_line
    mkdir "$work/stage"
    cp "$bin/dsz.com" "$work/stage/"
    echo "not a program" > "$work/farout/dsz.com"
    far "$work/farout" sz -b first.bin dsz.com
    cd "$work/stage" && standin ./dsz.com port 1 rz
    expect_status 0
    far_wait
    same "$bin/dsz.com" "$work/stage/dsz.com"
    same "$work/farout/dsz.com" "$work/stage/dsz.com.0"
    same "$work/out/first.bin" "$work/stage/first.bin"
    far "$work/farrx" rz -b
    standin ./dsz.com port 1 sz first.bin
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/farrx/first.bin"
    ;;
plain_files)
    # Whatever mode and name the sender gives, a received file arrives plain, under a
    # printable name: an executable, a set-id program and an escape sequence in a name.
    start_line
    mkdir "$work/farodd"
    printf '#!/bin/sh\necho peer\n' > "$work/farodd/dsz"
    cp "$work/farodd/dsz" "$work/farodd/superk.com"
    chmod 755 "$work/farodd/dsz"
    chmod 4755 "$work/farodd/superk.com"
    odd=$'a\e]2;owned\ab.txt'
    echo "odd name" > "$work/farodd/$odd"
    chmod 2775 "$work/farodd/$odd"
    umask 027
    far "$work/farodd" sz -b dsz superk.com "$odd"
    standin dsz.com port 1 rz "$work/in"
    expect_status 0
    far_wait
    same "$work/farodd/dsz" "$work/in/dsz"
    same "$work/farodd/superk.com" "$work/in/superk.com"
    same "$work/farodd/$odd" "$work/in/a_]2;owned_b.txt"
    for f in dsz superk.com "a_]2;owned_b.txt"; do
        [ "$(stat -c %a "$work/in/$f")" = 640 ] || fail "$f arrived with mode $(stat -c %a "$work/in/$f")"
    done
    expect_message "a received name held control characters; the file is kept as a_]2;owned_b.txt"
    # lrzsz names the file as it comes; the terminal sees the name without its sequence.
    if LC_ALL=C grep -q $'[\a\e]' "$work/standin.err"; then fail "a control sequence reached the terminal"; fi
    expect_only "$work/in" dsz superk.com "a_]2;owned_b.txt"
    # The same over Kermit.
    rm "$work/in/"*
    far "$work/farodd" gkermit -P -i -s dsz "$odd"
    standin superk p1 s9600 m rsb f "$work/in"
    expect_status 0
    far_wait
    same "$work/farodd/dsz" "$work/in/dsz"
    for f in "$work/in/"*; do
        [ "$(stat -c %a "$f")" = 640 ] || fail "$f arrived with mode $(stat -c %a "$f")"
        case $(basename "$f") in *[[:cntrl:]]*) fail "a name with control characters arrived" ;; esac
    done
    ;;
full_disk)
    # A receive directory that fills up: lrzsz would end "Transfer complete" with a
    # shortened file. The cause is named, the status is a failure, and the part that
    # arrived stays where a resume finds it.
    if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=128k kestra-full "$work/in" 2>/dev/null; then
        echo "a small file system needs root and tmpfs: skipping"
        echo "ok: $case_name"
        exit 0
    fi
    mounts+=("$work/in")
    start_line
    far "$work/farout" sz -b first.bin
    standin dsz.com port 1 rz "$work/in"
    expect_status 1
    expect_message "no space left in $work/in"
    wait "$far_pid"
    kept_part "$work/in/first.bin" "$work/out/first.bin" ZMODEM
    expect_only "$work/in" first.bin
    # Room made, the resume continues it.
    mount -o remount,size=2m "$work/in" || fail "cannot make room"
    # What the sender said after rz was gone (its cancel among it) is not for the next run.
    timeout 1 cat "$near" > /dev/null
    far "$work/farout" sz -b first.bin
    standin dsz.com port 1 rz -r "$work/in"
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/in/first.bin"
    expect_only "$work/in" first.bin
    # YMODEM, which lrzsz restricted would clean up after itself.
    rm "$work/in/first.bin"
    mount -o remount,size=128k "$work/in" || fail "cannot shrink the file system"
    far "$work/farout" sb -k first.bin
    standin dsz.com port 1 rb -g "$work/in"
    expect_status 1
    expect_message "no space left in $work/in"
    wait "$far_pid"
    kept_part "$work/in/first.bin" "$work/out/first.bin" YMODEM
    plain=$(printf '%o' $((0666 & ~0$(umask))))
    [ "$(stat -c %a "$work/in/first.bin")" = "$plain" ] || fail "the partial file is not a plain file"
    ;;
refusals)
    start_line
    cd "$work/out" || fail "no directory $work/out"
    refuse() { # expected-status message [VARIABLE=VALUE...] program args...
        local want=$1 message=$2
        shift 2
        standin "$@"
        expect_status "$want"
        expect_message "$message"
        expect_only "$work/in"
    }
    refuse 1 "port 1 is $work/missing, which does not exist (set KESTRA_COM1 to the serial device)" \
        KESTRA_COM1="$work/missing" dsz.com port 1 rz "$work/in"
    refuse 1 "port 1 (/dev/null) is not a serial line" \
        KESTRA_COM1=/dev/null dsz.com port 1 sz first.bin
    mkdir "$work/nopath"
    refuse 1 "sz is not installed (install the Debian package lrzsz)" \
        PATH="$work/nopath" dsz.com port 1 sz first.bin
    refuse 1 "kermit is not installed (install the Debian package ckermit or gkermit)" \
        PATH="$work/nopath" superk p1 s2400 m rsb f "$work/in"
    refuse 1 "nothing.bin: No such file or directory" dsz.com port 1 sz first.bin nothing.bin
    refuse 1 "no file matches *.zip" dsz.com port 1 sb "*.zip"
    refuse 1 "$work/in is a directory, not a file" superk p1 s2400 m ssb f "$work/in"
    refuse 1 "the receive directory $work/none does not exist" dsz.com port 1 rz "$work/none"
    refuse 1 "first.bin is not a directory" dsz.com port 1 rb -g first.bin
    refuse 1 "the receive directory $work/none does not exist" \
        superk p1 s2400 m rs f "$work/none/x.bin"
    refuse 1 "KESTRA_STALL_SECONDS must be a whole number of seconds" \
        KESTRA_STALL_SECONDS=soon dsz.com port 1 rz "$work/in"
    refuse 2 "\"sx\" is not a command of this DSZ" dsz.com port 1 sx first.bin
    refuse 2 "no files to send" dsz.com port 1 sz
    refuse 2 "no port number after \"p\"" superk p s2400 m ss f first.bin
    refuse 2 "usage: dsz" dsz.com
    # Unreadable files and unwritable directories: root reads and writes everything, so
    # these checks run as nobody.
    chmod 000 "$work/out/first.bin"
    chmod 555 "$work/in"
    as_user=()
    if [ "$(id -u)" = 0 ]; then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        "${as_user[@]}" true 2>/dev/null || { echo "setpriv is not usable: skipping the nobody checks"; exit 0; }
    fi
    "${as_user[@]}" "$bin/dsz.com" port 1 sz first.bin 2>"$work/standin.err"
    status=$?
    expect_status 1
    expect_message "first.bin cannot be read: Permission denied"
    "${as_user[@]}" "$bin/dsz.com" port 1 rz "$work/in" 2>"$work/standin.err"
    status=$?
    expect_status 1
    expect_message "the receive directory $work/in is not writable: Permission denied"
    chmod 755 "$work/in"
    expect_only "$work/in"
    ;;
locked_port)
    start_line
    KESTRA_STALL_SECONDS=0 timeout 90 "$bin/dsz.com" port 1 rz "$work/in" 2>"$work/first.err" &
    first=$!
    pids+=("$first")
    for _ in $(seq 600); do holds_entries "$work/in" && break; sleep 0.1; done
    holds_entries "$work/in" || fail "the first receive never started"
    cd "$work/out" && standin dsz.com port 1 sz first.bin
    expect_status 1
    expect_message "port 1 ($near) is in use by another program"
    standin superk p1 s2400 m rsb f "$work/in"
    expect_status 1
    expect_message "port 1 ($near) is in use by another program"
    # Ended from outside, the first one still puts its line and receive area in order.
    kill -TERM "$first"
    wait "$first"
    expect_only "$work/in"
    far "$work/farrx" rz -b
    standin dsz.com port 1 sz first.bin
    expect_status 0
    far_wait
    same "$work/out/first.bin" "$work/farrx/first.bin"
    ;;
watchdog)
    start_line
    export KESTRA_STALL_SECONDS=2
    far_reset
    timeout 60 cat "$far" > "$work/heard" &
    listener=$!
    pids+=("$listener")
    # A receiver whose sender never comes.
    standin dsz.com port 1 rz "$work/in"
    expect_status 1
    expect_message "no progress on port 1 for 2 seconds: transfer cancelled"
    expect_only "$work/in"
    cans=$(tr -cd '\030' < "$work/heard" | wc -c)
    [ "$cans" -ge 10 ] || fail "the far end heard $cans CAN bytes"
    # A sender whose receiver never answers.
    cd "$work/out" && standin dsz.com port 1 sz first.bin
    expect_status 1
    expect_message "no progress on port 1 for 2 seconds: transfer cancelled"
    # A Kermit receive: called off with an Error packet.
    : > "$work/heard"
    standin superk p1 s9600 m rsb f "$work/in"
    expect_status 1
    expect_message "no progress on port 1 for 2 seconds: transfer cancelled"
    grep -qa "Transfer cancelled: no progress" "$work/heard" || fail "no Kermit Error packet"
    expect_only "$work/in"
    ;;
unavailable)
    start_line
    check() { # program args...
        standin "$@"
        expect_status 1
        expect_message "protocol is not available on this system; to use a real"
        expect_message "install it as $1 in a directory that comes before this stand-in's on PATH"
    }
    check lynx r /1 /s "$work/in"
    check lynx r /1 /r /s "$work/in"
    check bimodem /b2400 /l1 "/d$work/in"
    check cmodem /port=1 /tx first.bin
    KESTRA_COM7=$work/gone standin lynx s /7 /s first.bin
    expect_status 1
    expect_message "port 7 is $work/gone, which does not exist"
    standin cmodem /port= /rx "$work/in"
    expect_status 2
    expect_message "no port number after \"/port=\""
    ;;
terminal_line)
    # KESTRA_COM1=/dev/tty: the transfer runs over the stand-in's own terminal, with rz or sz
    # at the terminal's far end (as a terminal program that speaks ZMODEM would be). What
    # the far end hears is kept in heard; nothing but the protocol may reach it until the
    # protocol program has ended, and the summary comes after.
    on_terminal() { # far-command stand-in args...
        local far_command=$1
        shift
        : > "$work/heard"
        timeout 90 socat \
            EXEC:"env KESTRA_COM1=/dev/tty $bin/$*",pty,setsid,ctty,raw,echo=0,stderr \
            SYSTEM:"tee -a '$work/heard' | { $far_command 2>'$work/far.err'; cat > '$work/after'; }" \
            2>"$work/socat.log"
    }
    cd "$work/out" || fail "no out"
    on_terminal "cd '$work/farrx' && rz -b" dsz.com port 1 sz first.bin
    same "$work/out/first.bin" "$work/farrx/first.bin"
    grep -qaF "first.bin: 300000 bytes, sent" "$work/heard" || fail "no summary after the send"
    # The last ZMODEM header (ZDLE B, the hex form) comes before any line of the stand-in.
    python3 - "$work/heard" <<'PY' || fail "the stand-in wrote to the terminal during the send"
import sys
heard = open(sys.argv[1], "rb").read()
assert heard.find(b"dsz:") > heard.rfind(b"\x18B"), heard[:200]
PY
    on_terminal "cd '$work/farout' && sz -b first.bin" dsz.com port 1 rz "$work/in"
    same "$work/out/first.bin" "$work/in/first.bin"
    grep -qaF "first.bin: 300000 bytes, $work/in/first.bin, received" "$work/heard" ||
        fail "no summary after the receive"
    grep -qF "${tab}port 1 /dev/tty${tab}$work/in/first.bin${tab}300000${tab}" "$KESTRA_LOG" ||
        fail "no log line for the receive over the terminal"
    # Kermit over the terminal is G-Kermit's, both ways.
    rm "$work/farrx/first.bin"
    on_terminal "cd '$work/farrx' && gkermit -P -i -r" superk p1 s9600 m ssb f first.bin
    same "$work/out/first.bin" "$work/farrx/first.bin"
    on_terminal "cd '$work/farout' && gkermit -P -i -s first.bin" superk p1 s9600 m rsb f \
        "$work/in/kermit.bin"
    same "$work/out/first.bin" "$work/in/kermit.bin"
    grep -qaF "kermit.bin: 300000 bytes, $work/in/kermit.bin, received" "$work/heard" ||
        fail "no summary after the Kermit receive"
    # A refusal over the terminal: CAN bytes for the far end, the lines, and no wait for a
    # key (KESTRA_PAUSE left at its default).
    # (socat ends at once when its program fails: the wrapper's status is echo's.)
    printf '#!/bin/sh\nenv -u KESTRA_PAUSE KESTRA_COM1=/dev/tty "%s" port 1 sz nothing.bin\necho "status $?"\n' \
        "$bin/dsz.com" > "$work/refuse.sh"
    timeout 30 socat EXEC:"sh $work/refuse.sh",pty,setsid,ctty,raw,echo=0,stderr \
        SYSTEM:"cat > '$work/after'" 2>"$work/socat.log"
    [ "$?" -ne 124 ] || fail "the refusal over the terminal waited for a key"
    grep -qaF "status 1" "$work/after" || fail "the refused send did not end with status 1"
    grep -qaF "nothing.bin: size unknown, not sent" "$work/after" || fail "no refusal summary"
    cans=$(tr -cd '\030' < "$work/after" | wc -c)
    [ "$cans" -ge 10 ] || fail "the far end heard $cans CAN bytes"
    # The same from kestra's menus: the far end types B, 9 and the name, then runs rz.
    kestra=$bin/../kestra
    [ -x "$kestra" ] || { echo "no kestra beside the stand-ins: menus not tried"; exit 0; }
    mkdir "$work/desk" "$work/farrx2"
    cd "$work/desk" || fail "no desk"
    printf '1\r\n1\r\nin/\r\nNO\r\n\r\nin\r\nYES\r\n.\r\nstage\r\n' > param.dat
    printf 'MAIN-SCREEN\r\n' > TTYPE.BSV
    printf 'BATCH-SCREEN\r\n' > batch.bsv
    cp "$work/out/first.bin" .
    cat > "$work/typist.py" <<'PY'
import os, sys
# Types each key once the text before it has been shown, reading byte by byte so that
# nothing meant for rz is taken, then runs rz on the same streams.
def wait_for(text):
    seen = b""
    while not seen.endswith(text):
        byte = os.read(0, 1)
        if not byte:
            sys.exit("kestra ended before " + text.decode())
        seen += byte
for text, keys in ((b"MAIN-SCREEN", b"B"), (b"BATCH-SCREEN", b"9"),
                   (b"File/Pathname(s)? ", b"first.bin\r")):
    wait_for(text)
    os.write(1, keys)
os.chdir(sys.argv[1])
os.execvp("rz", ["rz", "-b"])
PY
    # shellcheck disable=SC2016 # $PATH is the wrapper's own
    printf '#!/bin/sh\nexec env -u COMSPEC PATH="%s:$PATH" KESTRA_COM1=/dev/tty TERM=xterm "%s"\n' \
        "$bin" "$kestra" > "$work/kestra.sh"
    : > "$work/after"
    timeout 90 socat EXEC:"sh $work/kestra.sh",pty,setsid,ctty,stderr \
        SYSTEM:"python3 '$work/typist.py' '$work/farrx2' 2>'$work/far.err'; cat > '$work/after'" \
        2>"$work/socat.log"
    same "$work/out/first.bin" "$work/farrx2/first.bin"
    grep -qaF "first.bin: 300000 bytes, sent" "$work/after" || fail "no summary after the menus' send"
    ;;
virtual_line)
    # The demo's line: every transfer against its peer, which keeps what it gets and
    # answers receives with its samples.
    line=$work/virtual
    mkdir -p "$line/samples"
    cp "$work/out/first.bin" "$line/samples/"
    steps=("dsz.com port 1 sz first.bin" "dsz.com port 1 sb first.bin"
        "superk p1 s9600 m ssb f first.bin" "dsz.com port 1 rz $work/in"
        "dsz.com port 1 rb -g $work/in" "superk p1 s9600 m rsb f $work/in")
    {
        echo "cd '$work/out' || exit 1"
        for step in "${steps[@]}"; do
            echo "timeout 90 $bin/$step 2>>'$work/standin.err' || { echo 'failed: $step'; exit 1; }"
        done
    } > "$work/session.sh"
    timeout 600 "$(dirname "$0")/../virtual-line.sh" "$line" \
        bash "$work/session.sh" > "$work/session.out" 2>&1
    status=$?
    [ "$status" = 0 ] || fail "the session failed: $(cat "$work/session.out")"
    expect_only "$line/received" first.bin first.bin.0 first.bin.~1~
    for f in first.bin first.bin.0 first.bin.~1~; do same "$work/out/first.bin" "$line/received/$f"; done
    expect_only "$work/in" first.bin first.bin.0 first.bin.1
    for f in first.bin first.bin.0 first.bin.1; do same "$work/out/first.bin" "$work/in/$f"; done
    [ ! -e "$line/line" ] || fail "the line was left behind"
    ;;
*)
    fail "no such case"
    ;;
esac
echo "ok: $case_name"
