#!/bin/bash
# The real recorder under a headless sway: two Wayland windows with known titles and one without,
# the focus moved between them with swaymsg, and each title (the app_id for the untitled one) in
# the records within 2 s; then the compositor is killed, and the recorder measures on with an
# empty title and says so once.
#
# The recorder runs on Qt's offscreen platform: a Qt program on the Wayland platform ends with its
# compositor, and what is tested here is the title's own connection.
#
# Usage: sway_active_window.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) without root, sway or foot, or when sway cannot start.
kalvo=${1:?usage: sway_active_window.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}

. "$(dirname "${BASH_SOURCE[0]}")/sway.sh"
sway_require foot
start_sway nobus

chosen='アクティブなウインドウは Wayland コンポジタのウインドウ一覧 (zwlr_foreign_toplevel_manager_v1) から読みます。'
lost='Wayland コンポジタとの接続が切れたため、アクティブなウインドウはもう読めません。計測はこのまま続けます。'
titles=('一つ目の窓 — テスト' 'second window')
# What the records keep: code page 932 turns the em dash into its horizontal bar.
recorded=('一つ目の窓 ― テスト' 'second window')

start_recorder QT_QPA_PLATFORM=offscreen
wait_for 15 grep -q -F -x "$chosen" "$work/journal" || fail "the journal does not name the wlroots source"
section="Personal\\$user\\System"
wait_for 10 eval '[ "$(reg_get "$section" KeepWatchApplication)" = True ]' ||
    fail "KeepWatchApplication is not on in $section"

for t in "${titles[@]}"; do
    "${as_user[@]}" foot -T "$t" -- sleep 600 >>"$work/foot.log" 2>&1 &
    pids+=($!)
done
for t in "${titles[@]}"; do
    wait_for 10 eval 'windows | cut -f1 | grep -q -F -x "$t"' || fail "foot did not show \"$t\""
done
# A window without a title is known by its app_id.
"${as_user[@]}" foot -T '' --app-id=kalvora-untitled -- sleep 600 >>"$work/foot.log" 2>&1 &
pids+=($!)
wait_for 10 eval 'windows | cut -f2 | grep -q -x kalvora-untitled' || fail "foot did not show the untitled window"

on_failure() {
    echo "--- windows"
    windows
    echo "--- ActivedApplication: '$(reg_get "$section" ActivedApplication)'"
}
# Each in turn and back again, so a title that merely stayed cannot pass.
for i in 0 1 2 0; do
    if [ "$i" -eq 2 ]; then
        id=$(windows | awk -F'\t' '$2 == "kalvora-untitled" { print $4 }')
        want=kalvora-untitled
    else
        id=$(windows | awk -F'\t' -v t="${titles[i]}" '$1 == t { print $4 }')
        want=${recorded[i]}
    fi
    "${as_user[@]}" swaymsg "[con_id=$id] focus" >/dev/null || fail "swaymsg could not focus window $id"
    wait_for 2 eval '[ "$(reg_get "$section" ActivedApplication)" = "$want" ]' ||
        fail "\"$want\" was not recorded within 2 s of the focus"
done

kill -KILL "$sway_pid"
wait "$sway_pid" 2>/dev/null
before=$(reg_get PublicSystem Time)
sleep 3
kill -0 "$kalvo_pid" 2>/dev/null || fail "kalvo ended with its compositor"
after=$(reg_get PublicSystem Time)
[ "$after" -ge $((before + 2)) ] || fail "Time went from $before to $after in 3 s after the compositor died"
[ "$(grep -c -F -x "$lost" "$work/journal")" -eq 1 ] || fail "the loss is not said exactly once"
[ "$(reg_get "$section" ActivedApplication)" = "${recorded[0]}" ] ||
    fail "the last title did not stay after the loss"

kill -TERM "$kalvo_pid"
wait "$kalvo_pid"
status=$?
[ "$status" -eq 0 ] || fail "kalvo ended with status $status"
[ "$(reg_get PublicSystem Completed)" = True ] || fail "PublicSystem Completed is not True"
[ "$(grep -c -F -x "$lost" "$work/journal")" -eq 1 ] || fail "the loss is said more than once"
echo "PASS: ${#titles[@]} titles and an app_id recorded within 2 s each; after the compositor died Time $before -> $after, one notice"
exit 0
