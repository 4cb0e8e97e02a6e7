#!/bin/bash
# The real recorder on a private X server: the time event editor opened from the tray's command
# menu, once, and closed again.
#
# Usage: timer_window_menu.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) when the X tools are missing. KALVORA_SHOTS=DIR keeps screenshots.
set -u

kalvo=${1:?usage: timer_window_menu.sh KALVO [KALVOCTL]}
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

# ツール holds 日記をつける, 計算機, ピヨと話す, ピヨをカスタム, タイムイベント設定 in this order.
choose_tool 4
wait_for 10 has_window タイムイベント設定 || fail "タイムイベント設定 did not open the event editor"
editor=$found
shot timer-editor
# The editor is one window: the command again brings it forward instead of a second one.
choose_tool 4
sleep 1
count=0
for w in $(visible_windows); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = タイムイベント設定 ] && count=$((count + 1))
done
[ "$count" -eq 1 ] || fail "$count event editors are open"
xdotool windowclose "$editor" 2>/dev/null || xdotool windowkill "$editor"
wait_for 10 eval '! has_window タイムイベント設定' || fail "the event editor did not close"

kill -TERM "$kalvo_pid"
wait "$kalvo_pid"
status=$?
[ "$status" -eq 0 ] || fail "kalvo ended with status $status"
echo "PASS: the event editor opens from the tray's command menu"
exit 0
