#!/bin/sh
# The demo's stand-in for a serial transfer program (dsz, lynx, superk, jmodem, cmodem,
# bimodem): it shows the command line that kestra built and what the real program
# would do with it, touches no serial port and no file, and waits for Enter so that the
# screen can be read before kestra clears it.
name=$(basename "$0")
name=${name%.com}
line="$*"

case "$name" in
dsz)
    case " $line " in
    *" rz -r"*) what="resume an interrupted ZMODEM receive" ;;
    *" rz "*) what="receive files with ZMODEM" ;;
    *" rb -g"*) what="receive files with YMODEM-G" ;;
    *" sz "*) what="send files with ZMODEM" ;;
    *" sb "*) what="send files with YMODEM" ;;
    *) what="run a DSZ transfer" ;;
    esac ;;
lynx)
    case " $line " in
    *" /r "*) what="resume an interrupted Lynx receive" ;;
    " r "*) what="receive files with Lynx" ;;
    " s "*) what="send files with Lynx" ;;
    *) what="run a Lynx transfer" ;;
    esac ;;
superk)
    case " $line " in
    *" m r"*) what="receive with SuperK" ;;
    *" m s"*) what="send with SuperK" ;;
    *) what="run a SuperK transfer" ;;
    esac ;;
jmodem)
    case "$line" in
    s*) what="send one file with JModem" ;;
    r*) what="receive one file with JModem" ;;
    *) what="run a JModem transfer" ;;
    esac ;;
cmodem)
    case " $line " in
    *" /rx "*) what="receive files with CModem" ;;
    *" /tx "*) what="send files with CModem" ;;
    *) what="run a CModem transfer" ;;
    esac ;;
bimodem)
    case " $line " in
    *" /d"*) what="receive files with BiModem" ;;
    *" /u"*) what="send files with BiModem" ;;
    *) what="run a BiModem transfer" ;;
    esac ;;
*) what="run a transfer" ;;
esac

printf '\n  Started as:  %s %s\n' "$name" "$line"
printf '  In:          %s\n' "$(pwd)"
printf '  The real %s would %s.\n' "$name" "$what"
printf '  This is the demo'"'"'s stand-in: nothing is sent or received.\n'
if [ -t 0 ]; then
    printf '\n  Press Enter to go on. '
    read -r _ || true
fi
exit 0
