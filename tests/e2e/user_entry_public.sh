#!/bin/bash
# The real recorder on a private X server: ユーザーエディット opened from the tray menu, its
# ユーザーエントリ tab switched to 公開グループ and 更新 confirmed. After the end the user
# measures in the public group, whose totals and records now hold the user's own.
#
# Usage: user_entry_public.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) when the X tools are missing. KALVORA_SHOTS=DIR keeps screenshots.
set -u

kalvo=${1:?usage: user_entry_public.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}
shots=${KALVORA_SHOTS:-}


for tool in Xvfb icewm xdotool xwininfo od; do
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
    for part in journal errors; do
        for file in "$work/$part".*; do
            [ -f "$file" ] || continue
            echo "--- ${file##*/}"
            cat "$file"
        done
    done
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

kalvo_pid=
run=0
start_kalvo() {
    run=$((run + 1))
    HOME="$work/user" KALVORA_HOME="$work/home/" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
        LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp" \
        "$kalvo" >"$work/journal.$run" 2>"$work/errors.$run" &
    kalvo_pid=$!
    pids+=($kalvo_pid)
    icon=
    wait_for 30 find_icon || fail "no tray icon appeared (run $run)"
    # The start-up messages close by themselves; the start-up system information is closed here.
    wait_for 20 eval '! has_window メッセージ'
    if wait_for 3 has_window "System Infomation"; then
        close_window "$found"
        wait_for 10 eval '! has_window "System Infomation"' ||
            fail "the start-up system information did not close"
    fi
}
# SIGTERM is the session's end: the recorder closes its day as on 終了.
end_kalvo() {
    kill -TERM "$kalvo_pid"
    wait "$kalvo_pid"
    local status=$?
    [ "$status" -eq 0 ] || fail "kalvo ended with status $status (run $run)"
    local completed
    completed=$("$kalvoctl" --home "$work/home/" reg get PublicSystem Completed) ||
        fail "kalvoctl could not read the records"
    [ "$completed" = True ] || fail "PublicSystem Completed is '$completed' after run $run"
}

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
# A message box carries the program's name, as does the tray icon.
message_box() {
    local w
    for w in $(visible_windows); do
        if [ "$w" != "$icon" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Kalvora ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}
has_box() {
    message_box >/dev/null
}
close_window() {
    xdotool windowactivate --sync "$1" 2>/dev/null
    sleep 0.3
    xdotool key --clearmodifiers Escape
}
# Brings the window forward and presses each key given.
keys_to() {
    local window=$1
    shift
    xdotool windowactivate --sync "$window" 2>/dev/null
    sleep 0.3
    local key
    for key in "$@"; do
        xdotool key --clearmodifiers "$key"
        sleep 0.15
    done
}

# The command menu: data, ツール, セットアップ, パスワード, ヘルプ, then 終了. `first` Downs
# reach an item of the menu; `rest` more Downs within its submenu, if any; then Return.
choose() {
    local first=$1 rest=${2:-} before
    before=$(visible_windows | sort)
    eval "$(xdotool getwindowgeometry --shell "$icon")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    wait_for 10 eval '[ -n "$(comm -13 <(echo "$before") <(visible_windows | sort))" ]' ||
        fail "the right button opened no menu"
    sleep 0.3
    for ((s = 0; s < first; s++)); do
        xdotool key Down
    done
    if [ -n "$rest" ]; then
        xdotool key Right
        sleep 0.2
        for ((s = 0; s < rest; s++)); do
            xdotool key Down
        done
    fi
    sleep 0.2
    xdotool key Return
}
# セットアップ holds 環境設定, システムエディット, ユーザーエディット, メンテナンス; a disabled
# item (メンテナンス, for now) is passed over by the keyboard.
choose_setup() { choose 3 0; }
choose_user_edit() { choose 3 2; }

start_kalvo
sleep 2 # a second or two of measuring, so the personal totals are not empty
choose_user_edit
wait_for 10 has_window ユーザーエディット || fail "ユーザーエディット did not open the user edit window"
edit=$found
# The focus starts on the tab strip: Right selects ユーザーエントリ, Tab reaches 公開グループ (the
# only option open to a personal user without groups), space chooses it.
keys_to "$edit" Right Tab space
shot user-entry
# Then Tab walks on to 更新 (the message box between them takes no key).
asked=
for ((n = 0; n < 4; n++)); do
    keys_to "$edit" Tab space
    sleep 0.5
    if has_box; then
        asked=1
        break
    fi
done
[ -n "$asked" ] || fail "更新 of ユーザーエントリ asked nothing"
shot user-entry-question
keys_to "$(message_box)" Return
wait_for 20 eval '! has_box' || fail "the question after 更新 stayed open"
sleep 1
shot user-entry-done
close_window "$edit"
wait_for 10 eval '! has_window ユーザーエディット' || fail "the user edit window did not close"
end_kalvo

listed=$("$kalvoctl" --home "$work/home/" users) || fail "kalvoctl could not list the users"
grep -q '^1,[^,]*,1,' <<<"$listed" || fail "the user does not measure in the public group: $listed"
starts=$("$kalvoctl" --home "$work/home/" reg get 'Public\System' StartingTimes) ||
    fail "kalvoctl could not read the public group's totals"
[ "$starts" -ge 1 ] || fail "the public group's starts hold '$starts', not the user's"
[ -s "$work/home/Public/Kalvo.KVD" ] || fail "the public group got no records"
echo "PASS: ユーザーエントリ moved the user into the public group through the tray menu"
exit 0
