#!/bin/bash
# The real recorder on a private X server with a window manager that has a notification area:
# right-click the tray icon, choose "終了" from the command menu, answer the questions with Yes,
# and check that the program ended normally and recorded it.
#
# Usage: tray_menu_end.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) when the X tools are missing. KALVORA_SHOTS=DIR keeps screenshots.
set -u

kalvo=${1:?usage: tray_menu_end.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}
shots=${KALVORA_SHOTS:-}

for tool in Xvfb icewm xdotool xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages xvfb, icewm, xdotool, x11-utils)"
        exit 77
    fi
done
if [ -n "$shots" ] && ! command -v import >/dev/null 2>&1; then
    echo "note: import (imagemagick) is missing, no screenshots"
    shots=
fi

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

# Polls the command every 0.2 s until it succeeds, at most $1 seconds.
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

# A display number nobody uses, chosen by the server itself.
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

# On X11 Qt loads libdbus, which keeps a buffer to the end, and leaves fontconfig's patterns to
# the exit; in a sanitizer build neither is our leak.
printf "leak:libdbus-1.so\nleak:libfontconfig.so\n" >"$work/lsan.supp"
HOME="$work/user" KALVORA_HOME="$work/home/" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp" \
    "$kalvo" >"$work/journal" 2>"$work/errors" &
kalvo_pid=$!
pids+=($kalvo_pid)

visible_windows() {
    xdotool search --onlyvisible --pid "$kalvo_pid" 2>/dev/null
}
# The tray icon is the program's small window embedded in the notification area.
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
has_window() {
    local w
    for w in $(visible_windows); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && return 0
    done
    return 1
}

if wait_for 10 has_window インフォメーション; then
    sleep 0.5
    shot splash
fi
icon=
wait_for 30 find_icon || fail "no tray icon appeared"
kill -0 "$kalvo_pid" 2>/dev/null || fail "kalvo ended before the menu was used"

# Let the start-up messages close by themselves (or by hand) so they do not cover the menu.
wait_for 20 eval '! has_window メッセージ'

before=$(visible_windows | sort)
eval "$(xdotool getwindowgeometry --shell "$icon")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
menu_open() {
    [ -n "$(comm -13 <(echo "$before") <(visible_windows | sort))" ]
}
wait_for 10 menu_open || fail "the right button opened no menu"
sleep 0.3
shot menu

# The last item is "終了"; Up from no selection wraps to it.
xdotool key Up
sleep 0.2
shot menu-end
xdotool key Return

# Each question ("!!警告!!!!", then "..注意...." on a first start) is answered with its default
# button, Yes.
# Names are compared in the shell: xdotool's patterns are no help with Japanese text.
find_question() {
    local w name
    for w in $(visible_windows); do
        name=$(xdotool getwindowname "$w" 2>/dev/null)
        if [ "$name" = '!!警告!!!!' ] || [ "$name" = '..注意....' ]; then
            echo "$w"
            return
        fi
    done
}
answered=0
for ((n = 0; n < 150; n++)); do
    kill -0 "$kalvo_pid" 2>/dev/null || break
    box=$(find_question)
    if [ -n "$box" ]; then
        [ $answered -eq 0 ] && shot question
        xdotool windowactivate --sync "$box" 2>/dev/null
        xdotool key --clearmodifiers Return
        answered=$((answered + 1))
        sleep 0.5
    else
        sleep 0.2
    fi
done
[ $answered -ge 1 ] || fail "no close question was asked"

# The farewell stays until the message window closes; then the program ends.
status=
for ((n = 0; n < 300; n++)); do
    if ! kill -0 "$kalvo_pid" 2>/dev/null; then
        wait "$kalvo_pid"
        status=$?
        break
    fi
    sleep 0.2
done
[ -n "$status" ] || fail "kalvo did not end after the questions"
[ "$status" -eq 0 ] || fail "kalvo ended with status $status"

completed=$("$kalvoctl" --home "$work/home/" reg get PublicSystem Completed) ||
    fail "kalvoctl could not read the records"
[ "$completed" = "True" ] || fail "PublicSystem Completed is '$completed', not True"

echo "PASS: menu 終了 answered $answered question(s), exit status 0, Completed=True"
exit 0
