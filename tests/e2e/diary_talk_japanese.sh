#!/bin/bash
# The real recorder on a private X server: the diary and the talk window opened from the tray's
# command menu, Japanese typed into them as a keyboard would (xdotool types Unicode), and what
# they stored checked with kalvoctl and in the error log.
#
# Usage: diary_talk_japanese.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) when the X tools are missing. KALVORA_SHOTS=DIR keeps screenshots.
set -u

kalvo=${1:?usage: diary_talk_japanese.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}
shots=${KALVORA_SHOTS:-}

for tool in Xvfb icewm xdotool xwininfo iconv; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages xvfb, icewm, xdotool, x11-utils)"
        exit 77
    fi
done
command -v import >/dev/null 2>&1 || shots=

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- journal"
    cat "$work/journal" 2>/dev/null
    echo "--- errors"
    cat "$work/errors" 2>/dev/null
    exit 1
}

wait_for() {
    local seconds=$1
    shift
    for ((n = 0; n < seconds * 5; n++)); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

shot() {
    [ -n "$shots" ] || return 0
    mkdir -p "$shots"
    import -window root "$shots/$1.png" 2>/dev/null || echo "note: screenshot $1 failed"
}

exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 10 test -s "$work/displayfd" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/displayfd")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

mkdir -p "$work/user" "$work/home"
HOME="$work/user" icewm >"$work/icewm.log" 2>&1 &
pids+=($!)
wait_for 10 sh -c 'xwininfo -root -tree | grep -q "\"SystemTray\""' ||
    fail "icewm shows no notification area"

printf "leak:libdbus-1.so\nleak:libfontconfig.so\n" >"$work/lsan.supp"
HOME="$work/user" KALVORA_HOME="$work/home/" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp" \
    "$kalvo" >"$work/journal" 2>"$work/errors" &
kalvo_pid=$!
pids+=($kalvo_pid)

visible_windows() {
    xdotool search --onlyvisible --pid "$kalvo_pid" 2>/dev/null
}
find_icon() {
    local w
    for w in $(visible_windows); do
        if xwininfo -id "$w" 2>/dev/null | grep -q -E 'Width: (1[6-9]|2[0-9]|3[0-2])$'; then
            icon=$w
            return 0
        fi
    done
    return 1
}
# Names are compared in the shell: xdotool's patterns are no help with Japanese text.
window_named() {
    local w
    for w in $(visible_windows); do
        if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}
# Keeps the window found in `found`: a second search under load may miss a window being mapped.
has_window() {
    found=$(window_named "$1")
}

icon=
wait_for 30 find_icon || fail "no tray icon appeared"
wait_for 20 eval '! has_window メッセージ'

# The command menu's "ツール" submenu, then Down `steps` times within it, then Return.
choose_tool() {
    local steps=$1 before
    before=$(visible_windows | sort)
    eval "$(xdotool getwindowgeometry --shell "$icon")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    wait_for 10 eval '[ -n "$(comm -13 <(echo "$before") <(visible_windows | sort))" ]' ||
        fail "the right button opened no menu"
    sleep 0.3
    xdotool key Down Down Right
    sleep 0.2
    for ((s = 0; s < steps; s++)); do
        xdotool key Down
    done
    sleep 0.2
    xdotool key Return
}
# Brings the window forward and types each argument; "<Return>" presses Return.
type_into() {
    local window=$1
    shift
    xdotool windowactivate --sync "$window" 2>/dev/null
    sleep 0.3
    for text in "$@"; do
        case $text in
        "<Return>") xdotool key --clearmodifiers Return ;;
        "<SelectAll>") xdotool key --clearmodifiers ctrl+a ;;
        "<ShiftTab>") xdotool key --clearmodifiers shift+Tab ;;
        *) xdotool type --delay 150 "$text" ;;
        esac
        sleep 0.3
    done
}
# Under load xdotool can lose a character it typed through its spare key: it puts the mapping
# back before the program has read it, so the program never sees that key. Each step is
# therefore checked and typed again (the arguments after "<Retry>", if any) when it did not
# arrive, at most three times.
type_until() {
    local check=$1 window=$2 first=() again=() seen=
    shift 2
    for text in "$@"; do
        if [ "$text" = "<Retry>" ]; then
            seen=1
        elif [ -n "$seen" ]; then
            again+=("$text")
        else
            first+=("$text")
        fi
    done
    [ -n "$seen" ] || again=("${first[@]}")
    type_into "$window" "${first[@]}"
    for ((try = 0; try < 3; try++)); do
        wait_for 5 eval "$check" && return 0
        echo "note: typing again into $(xdotool getwindowname "$window")"
        type_into "$window" "${again[@]}"
    done
    wait_for 5 eval "$check"
}
stored() {
    "$kalvoctl" --home "$work/home/" reg get "$1" "$2"
}

user=$(id -un)
diaries="Personal\\$user\\Diaries"
today=$(date +%Y%m%d)

# The diary: opened on today, every key saved, a line break stored as CR LF.
choose_tool 0
wait_for 10 has_window 日記をつける || fail "日記をつける did not open the diary"
diary=$found
want=$'今日は晴れ。\r\nab'
type_until '[ "$(stored "$diaries" "$today" 2>/dev/null)" = "$want" ]' "$diary" \
    "<SelectAll>" "今日は晴れ。" "<Return>" "ab"
got=$(stored "$diaries" "$today")
[ "$got" = "$want" ] || fail "the diary stored '$(printf %q "$got")', not '$(printf %q "$want")'"
shot diary

# The talk window: the control conversation writes both system dumps to the error log.
# ツール holds 日記をつける, 計算機, ピヨと話す, … in this order.
choose_tool 2
wait_for 10 has_window ピヨとお話し || fail "ピヨと話す did not open the talk window"
talk=$found
log="$work/home/LogFile.log"
dumped() {
    [ -f "$log" ] && iconv -f CP932 -t UTF-8 "$log" | grep -q '９５レジストリ参照のシステム設定です'
}
type_into "$talk" "Cexp #Aozc# Egfcapg Daikbt" "<Return>"
type_until dumped "$talk" "システムを出して" "<Return>" ||
    fail "the control conversation wrote no dump to LogFile.log"
type_into "$talk" "Runoo #Omgt# Marrvvz Kqfhob" "<Return>"
captions=$(iconv -f CP932 -t UTF-8 "$log" | tr -d '\r' | grep 'ピヨが出力した')
[ "$captions" = $'ピヨが出力したメモリーに存在にするシステム設定です\nピヨが出力した９５レジストリ参照のシステム設定です' ] ||
    fail "the dump captions were: $captions"
shot talk

# An unknown sentence opens the word-list editor with it; the answer taught is stored.
type_until 'has_window "「ピヨ」 カスタマイズ"' "$talk" "ピヨの好物は" "<Return>" ||
    fail "an unknown sentence opened no editor"
editor=$found
shot editor
# The message window closes itself after a second; typing waits for it.
wait_for 20 eval '! has_window メッセージ'
# The sentence arrives in the sentence box; Enter goes on to the answer, Enter stores it. Typed
# again, the sentence is typed too, from the answer box back in the sentence box.
type_until '[ "$(stored PiyoWords ピヨの好物は 2>/dev/null)" = ひまわりの種 ]' "$editor" \
    "<Return>" "ひまわりの種" "<Return>" "<Retry>" \
    "<ShiftTab>" "<SelectAll>" "ピヨの好物は" "<Return>" "<SelectAll>" "ひまわりの種" "<Return>" ||
    fail "the editor stored '$(stored PiyoWords ピヨの好物は)' for ピヨの好物は"
shot editor-typed

kill -TERM "$kalvo_pid"
wait "$kalvo_pid"
status=$?
[ "$status" -eq 0 ] || fail "kalvo ended with status $status"
echo "PASS: diary and talk window took Japanese typed on the keyboard"
exit 0
