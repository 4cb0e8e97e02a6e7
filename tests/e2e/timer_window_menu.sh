#!/bin/bash
# The real recorder on a private X server: the time event editor opened from the tray's command
# menu, closed with its close box and opened again by the same command.
#
# Usage: timer_window_menu.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) when the X tools are missing. KALVORA_SHOTS=DIR keeps screenshots.
set -u

kalvo=${1:?usage: timer_window_menu.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}
shots=${KALVORA_SHOTS:-}

. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
e2e_require iconv
start_desktop
start_recorder
wait_for_icon

# ツール holds 日記をつける, 計算機, ピヨと話す, ピヨをカスタム, タイムイベント設定 in this order.
choose_tool 4
wait_for 10 has_window タイムイベント設定 || fail "タイムイベント設定 did not open the event editor"
editor=$found
shot timer-editor
# A tool window: no task bar button.
out_of_task_bar() {
    xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_SKIP_TASKBAR
}
wait_for 5 out_of_task_bar "$editor" || fail "the event editor has a task bar button"
# The editor is one window: the command again brings it forward instead of a second one.
choose_tool 4
sleep 1
count=0
for w in $(visible_windows); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = タイムイベント設定 ] && count=$((count + 1))
done
[ "$count" -eq 1 ] || fail "$count event editors are open"
close_by_manager "$editor"
wait_for 10 eval '! has_window タイムイベント設定' || fail "the event editor did not close"

# Closed, it opens again on the same command.
choose_tool 4
wait_for 10 has_window タイムイベント設定 || fail "タイムイベント設定 did not open the editor again"
editor=$found
shot timer-editor-again
wait_for 5 out_of_task_bar "$editor" || fail "the reopened event editor has a task bar button"
close_by_manager "$editor"
wait_for 10 eval '! has_window タイムイベント設定' || fail "the reopened event editor did not close"

kill -TERM "$kalvo_pid"
wait "$kalvo_pid"
status=$?
[ "$status" -eq 0 ] || fail "kalvo ended with status $status"
echo "PASS: the event editor opens from the tray's command menu, and again after it was closed"
exit 0
