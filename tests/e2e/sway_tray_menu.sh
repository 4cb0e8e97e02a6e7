#!/bin/bash
# The real recorder on the Wayland platform under a headless sway with swaybar: its icon is a
# StatusNotifierItem that swaybar hosts; asking the item for its context menu, as swaybar does on
# a right click, opens the command menu; "終了" is chosen with the keyboard, the questions are
# answered with Yes, and the program ends normally.
#
# Usage: sway_tray_menu.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) without root, sway, swaybar, wtype or gdbus, or when sway cannot start.
kalvo=${1:?usage: sway_tray_menu.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}

. "$(dirname "${BASH_SOURCE[0]}")/sway.sh"
sway_require swaybar wtype gdbus dbus-daemon
[ -n "$(find /usr/lib -path '*/qt6/plugins/platforms/libqwayland-generic.so' -print -quit 2>/dev/null)" ] ||
    skip "Qt's Wayland platform is not installed (package qt6-wayland)"
start_sway bus 'bar {' '  position bottom' '  tray_output *' '}'

call() {
    "${as_user[@]}" gdbus call --session "$@" 2>/dev/null
}
owner_pid() {
    call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID "$1" | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p'
}
# The items swaybar's watcher knows, as "busname/path".
items() {
    call --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
        RegisteredStatusNotifierItems | grep -o "[:.[:alnum:]_-]*/[[:alnum:]_/]*"
}
find_item() {
    local i
    for i in $(items); do
        if [ "$(owner_pid "${i%%/*}")" = "$kalvo_pid" ]; then
            item=$i
            return 0
        fi
    done
    return 1
}
on_failure() {
    echo "--- items: $(items | tr '\n' ' ')"
    echo "--- windows"
    windows
}

# Keys come from a virtual keyboard; one that stays makes the seat's keyboard stay, so a key
# is not lost to the keyboard appearing, and an open menu is not closed by it.
"${as_user[@]}" wtype -s 600000 &
pids+=($!)

start_recorder QT_QPA_PLATFORM=wayland
wait_for 15 eval 'owner=$(call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetNameOwner org.kde.StatusNotifierWatcher | grep -o ":[0-9.]*")' ||
    fail "swaybar hosts no StatusNotifierWatcher"
wait_for 30 find_item || fail "the recorder's icon did not reach swaybar"
echo "icon: $item (watcher $owner)"

# The start-up windows go first, so the menu is the only new window.
if wait_for 5 eval 'windows | cut -f1 | grep -q -x "System Infomation"'; then
    "${as_user[@]}" swaymsg '[title="^System Infomation$"] kill' >/dev/null
fi
wait_for 20 eval '! windows | cut -f1 | grep -q -x -e "System Infomation" -e "メッセージ"' ||
    fail "the start-up windows did not close"
before=$(windows | cut -f4 | sort)
call --dest "${item%%/*}" --object-path "/${item#*/}" \
    --method org.kde.StatusNotifierItem.ContextMenu 1000 750 >/dev/null ||
    fail "the item did not take ContextMenu"
wait_for 5 eval 'menu=$(comm -13 <(echo "$before") <(windows | cut -f4 | sort)); [ -n "$menu" ]' ||
    fail "ContextMenu opened no menu"
# A menu, not a window that takes the screen.
windows | awk -F'\t' -v id="$menu" '$4 == id && $5 == "floating"' | grep -q . ||
    fail "the menu is not a floating window"
"${as_user[@]}" swaymsg "[con_id=$menu] focus" >/dev/null
sleep 0.3
# The last item is "終了"; Up from no selection wraps to it.
"${as_user[@]}" wtype -k Up
sleep 0.3
"${as_user[@]}" wtype -k Return

answered=0
for ((n = 0; n < 150; n++)); do
    kill -0 "$kalvo_pid" 2>/dev/null || break
    box=$(windows | awk -F'\t' '$1 == "!!警告!!!!" || $1 == "..注意...." { print $4; exit }')
    if [ -n "$box" ]; then
        "${as_user[@]}" swaymsg "[con_id=$box] focus" >/dev/null
        sleep 0.3
        "${as_user[@]}" wtype -k Return
        answered=$((answered + 1))
        sleep 0.7
    else
        sleep 0.2
    fi
done
[ $answered -ge 1 ] || fail "no close question was asked"
wait_exit "$kalvo_pid" 60
[ -n "$status" ] || fail "kalvo did not end after the questions"
[ "$status" -eq 0 ] || fail "kalvo ended with status $status"
[ "$(reg_get PublicSystem Completed)" = True ] || fail "PublicSystem Completed is not True"
echo "PASS: menu 終了 over StatusNotifierItem answered $answered question(s), exit status 0, Completed=True"
exit 0
