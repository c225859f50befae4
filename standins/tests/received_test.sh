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
# The far end alone gets the library that makes its flushes no-ops (far_env, line_common.sh).
noflush=$(realpath "$3")

line_kind=received
stall_seconds=30
standin_timeout=120
# shellcheck source-path=SCRIPTDIR source=line_common.sh
. "$(dirname "$0")/line_common.sh"

# C-Kermit at the far end sending FILES (names without blanks) from DIR:
# far_ckermit DIR FILES...
far_ckermit() {
    local dir=$1
    shift
    printf 'set carrier-watch off\nset line %s\nif fail exit 1\nset flow none\nset file type binary\nset transfer display none\nmsend %s\nexit \\v(status)\n' \
        "$far" "$*" > "$work/send.ksc"
    far_reset
    (cd "$dir" && exec timeout 90 kermit "$work/send.ksc" -Y -B < /dev/null > /dev/null 2>"$work/far.err") &
    far_pid=$!
    pids+=("$far_pid")
}

expect_log() {
    grep -qF -- "$1" "$KESTRA_LOG" || fail "no log line with \"$1\""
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
            kept_part "$work/in/big.bin" "$work/farout/big.bin" "$protocol, $pair"
            expect_message "big.bin: $(stat -c %s "$work/in/big.bin") bytes, $work/in/big.bin, received, may be incomplete"
            expect_only "$work/in" big.bin
            kill -9 "$far_pid" "$line_pid" 2>/dev/null
            wait "$far_pid" "$line_pid" 2>/dev/null
            echo "$protocol $pair: kept $(stat -c %s "$work/in/big.bin")"
        done
    done
    ;;
resume_not_recorded)
    # A resume finds a file of the name that no receive here left partial (the user's own
    # program, a second link to it elsewhere): it stays byte for byte as it is, links and
    # all, and the file sent arrives whole beside it.
    head -c 4096 /dev/urandom > "$work/in/tool"
    ln "$work/in/tool" "$work/tool.link"
    cp "$work/in/tool" "$work/tool.orig"
    { head -c 4096 /dev/urandom; echo "the peer's own line"; } > "$work/farout/tool"
    start_line
    far "$work/farout" sz -b tool
    standin dsz.com port 1 rz -r "$work/in"
    expect_status 0
    far_wait
    same "$work/tool.orig" "$work/in/tool"
    [ "$(stat -c %i "$work/in/tool")" = "$(stat -c %i "$work/tool.link")" ] || fail "the link to tool was broken"
    same "$work/farout/tool" "$work/in/tool.0"
    expect_message "tool: 4116 bytes, $work/in/tool.0, kept as tool.0 (not resumed: $work/in/tool is not the part of this file a receive kept)"
    expect_log "$work/in/tool.0${tab}4116${tab}"
    expect_only "$work/in" tool tool.0
    ;;
resume_failed)
    # A recorded partial resumed on a line that dies again: a failure that says where the
    # file is and from where it was resumed; the next resume finishes it. A sender whose
    # file of that name has another size is not resumed: it arrives whole beside it.
    head -c 600000 /dev/urandom > "$work/farout/big.bin"
    start_line 200000
    far "$work/farout" sz -b big.bin
    standin dsz.com port 1 rz "$work/in"
    [ "$status" != 0 ] || fail "a receive cut off ended with status 0"
    wait "$line_pid"
    kill -9 "$far_pid" 2>/dev/null
    first=$(stat -c %s "$work/in/big.bin")
    start_line 200000
    far "$work/farout" sz -b big.bin
    standin dsz.com port 1 rz -r "$work/in"
    [ "$status" != 0 ] || fail "a resume cut off ended with status 0"
    wait "$line_pid"
    kill -9 "$far_pid" 2>/dev/null
    second=$(stat -c %s "$work/in/big.bin")
    [ "$second" -gt "$first" ] || fail "the resume added nothing ($first, then $second bytes)"
    kept_part "$work/in/big.bin" "$work/farout/big.bin"
    expect_message "big.bin: $second bytes, $work/in/big.bin, resumed from $first bytes, may be incomplete"
    grep -F "$work/in/big.bin${tab}$second${tab}" "$KESTRA_LOG" | grep -qF "resumed from $first bytes" ||
        fail "no log line for the resume cut off"
    cp "$work/in/big.bin" "$work/partial"
    mkdir "$work/other"
    head -c 700000 /dev/urandom > "$work/other/big.bin"
    start_line
    far "$work/other" sz -b big.bin
    standin dsz.com port 1 rz -r "$work/in"
    expect_status 0
    far_wait
    same "$work/partial" "$work/in/big.bin"
    same "$work/other/big.bin" "$work/in/big.bin.0"
    expect_message "kept as big.bin.0 (not resumed: $work/in/big.bin is the part of a file of another size or date)"
    start_line
    far "$work/farout" sz -b big.bin
    standin dsz.com port 1 rz -r "$work/in"
    expect_status 0
    far_wait
    same "$work/farout/big.bin" "$work/in/big.bin"
    expect_message "big.bin: 600000 bytes, $work/in/big.bin, resumed from $second bytes"
    expect_only "$work/in" big.bin big.bin.0
    ;;
killed_recovered)
    # A receive killed outright in the middle of a file whose name a file of the user's
    # holds; the next receive there recovers what arrived as NAME.0 (never dropped) and
    # logs it, and a resume continues it.
    head -c 5000000 /dev/urandom > "$work/farout/foo"
    printf 'the user'"'"'s 20 bytes' > "$work/in/foo"
    cp "$work/in/foo" "$work/foo.orig"
    for protocol in zmodem ymodem ymodem_g kermit; do
        rm -f "$work/in/foo.0"
        start_line
        case $protocol in
        zmodem) relayed_far "$work/farout" 1000000 hold sz -b foo; receive=(dsz.com port 1 rz "$work/in") ;;
        ymodem) relayed_far "$work/farout" 1000000 hold sb -k foo; receive=(dsz.com port 1 rb "$work/in") ;;
        ymodem_g) relayed_far "$work/farout" 1000000 hold sb -k foo; receive=(dsz.com port 1 rb -g "$work/in") ;;
        kermit) relayed_far "$work/farout" 1000000 hold gkermit -P -i -s foo; receive=(superk p1 s9600 m rsb f "$work/in") ;;
        esac
        held_receive "$work/in" foo "${receive[@]}"
        [ -n "$partial" ] || fail "$protocol: nothing received"
        sleep 0.5
        kill -9 "$killed"
        wait "$killed" 2>/dev/null
        kill -9 "$relay_pid" "$far_pid" 2>/dev/null
        wait "$far_pid" 2>/dev/null
        left=$(stat -c %s "$partial")
        # The next receive, of another file, recovers it.
        echo "other" > "$work/farout/other.txt"
        start_line
        far "$work/farout" sz -b other.txt
        standin dsz.com port 1 rz "$work/in"
        expect_status 0
        far_wait
        expect_message "an interrupted transfer left files in"
        same "$work/foo.orig" "$work/in/foo"
        kept=$(stat -c %s "$work/in/foo.0")
        [ "$kept" -ge "$left" ] || fail "$protocol: $left bytes were left, $kept kept"
        kept_part "$work/in/foo.0" "$work/farout/foo" "$protocol"
        expect_message "foo: $kept bytes, $work/in/foo.0, recovered from an interrupted receive, kept as foo.0"
        grep -F "$work/in/foo.0${tab}$kept${tab}" "$KESTRA_LOG" | grep -qF "recovered" ||
            fail "$protocol: no log line for the file recovered"
        expect_only "$work/in" foo foo.0 other.txt
        rm "$work/in/other.txt"
        echo "$protocol: $kept bytes recovered"
    done
    # The ZMODEM part was recorded: a resume continues foo.0 and leaves foo alone. (The
    # last round, Kermit's, has no header to record, so its part arrives whole again.)
    rm "$work/in/foo.0"
    start_line
    relayed_far "$work/farout" 1000000 hold sz -b foo
    held_receive "$work/in" foo dsz.com port 1 rz "$work/in"
    sleep 0.5
    kill -9 "$killed"
    wait "$killed" 2>/dev/null
    kill -9 "$relay_pid" "$far_pid" 2>/dev/null
    start_line
    far "$work/farout" sz -b foo
    standin dsz.com port 1 rz -r "$work/in"
    expect_status 0
    far_wait
    same "$work/foo.orig" "$work/in/foo"
    same "$work/farout/foo" "$work/in/foo.0"
    expect_message "foo: 5000000 bytes, $work/in/foo.0, resumed from "
    expect_log "$work/in/foo.0${tab}5000000${tab}"
    grep -F "$work/in/foo.0${tab}5000000${tab}" "$KESTRA_LOG" | grep -qF "resumed from" ||
        fail "the log does not say resumed"
    expect_only "$work/in" foo foo.0
    ;;
single_file_names)
    # A receive of one named file from a sender of two: the first takes the name asked for,
    # the second keeps its own; names taken give NAME.0. C-Kermit and G-Kermit at each end.
    head -c 30000 /dev/urandom > "$work/farout/one.bin"
    head -c 20000 /dev/urandom > "$work/farout/two.bin"
    for pair in gkermit:kermit gkermit:gkermit ckermit:kermit ckermit:gkermit; do
        rm -rf "$work/in" && mkdir "$work/in"
        for round in fresh taken; do
            start_line
            case ${pair%%:*} in
            gkermit) far "$work/farout" gkermit -P -i -s one.bin two.bin ;;
            ckermit) far_ckermit "$work/farout" one.bin two.bin ;;
            esac
            case ${pair##*:} in
            kermit) standin superk p1 s9600 m rs f "$work/in/named.bin" ;;
            gkermit) gk_standin superk p1 s9600 m rs f "$work/in/named.bin" ;;
            esac
            expect_status 0
            far_wait
            kill -9 "$line_pid" 2>/dev/null
            if [ $round = fresh ]; then
                same "$work/farout/one.bin" "$work/in/named.bin"
                same "$work/farout/two.bin" "$work/in/two.bin"
                expect_message "named.bin: 30000 bytes, $work/in/named.bin, received"
                expect_message "two.bin: 20000 bytes, $work/in/two.bin, received"
            else
                same "$work/farout/one.bin" "$work/in/named.bin.0"
                same "$work/farout/two.bin" "$work/in/two.bin.0"
                expect_message "two.bin: 20000 bytes, $work/in/two.bin.0, kept as two.bin.0"
            fi
        done
        expect_only "$work/in" named.bin two.bin named.bin.0 two.bin.0
        echo "$pair: ok"
    done
    ;;
send_unanswered)
    # A send with nobody at the other end: the summary says that no receiver answered,
    # where, and what to check. (The far end of the line is open, and silent.)
    mkdir "$work/out"
    echo "hello, nineteen ch" > "$work/out/greet.txt"
    for sender in zmodem ymodem kermit gkermit; do
        start_line
        far_reset
        cd "$work/out" || fail "no out"
        case $sender in
        zmodem) standin dsz.com port 1 sz greet.txt ;;
        ymodem) standin dsz.com port 1 sb greet.txt ;;
        kermit) standin superk p1 s9600 m ss f greet.txt ;;
        gkermit) gk_standin superk p1 s9600 m ss f greet.txt ;;
        esac
        [ "$status" != 0 ] || fail "$sender: a send nobody received ended with status 0"
        expect_message "greet.txt: 19 bytes, not sent in full"
        expect_message "send failed: no receiver answered on port 1 ($near) within "
        expect_message "check that the receiver at the other end is started"
        kill -9 "$line_pid" 2>/dev/null
        echo "$sender: ok"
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
