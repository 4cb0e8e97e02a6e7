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

. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
e2e_require
start_desktop
start_recorder

if wait_for 10 has_window インフォメーション; then
    sleep 0.5
    shot splash
fi
wait_for_icon
kill -0 "$kalvo_pid" 2>/dev/null || fail "kalvo ended before the menu was used"
open_command_menu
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
wait_exit "$kalvo_pid" 60
[ -n "$status" ] || fail "kalvo did not end after the questions"
[ "$status" -eq 0 ] || fail "kalvo ended with status $status"

completed=$("$kalvoctl" --home "$work/home/" reg get PublicSystem Completed) ||
    fail "kalvoctl could not read the records"
[ "$completed" = "True" ] || fail "PublicSystem Completed is '$completed', not True"

echo "PASS: menu 終了 answered $answered question(s), exit status 0, Completed=True"
exit 0
