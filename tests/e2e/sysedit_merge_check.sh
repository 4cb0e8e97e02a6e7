#!/bin/bash
# The real recorder on a private X server: System Edit opened from the tray's command menu on a
# prepared record file with a duplicate date and a record whose hour is out of bounds; 整合 and
# チェック開始 pressed on the page レコードチェック with the keyboard, their questions answered; the
# file read back with kalvoctl, the check's lines found in the journal and the dropped record in
# the error log.
#
# Usage: sysedit_merge_check.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) when a tool is missing. KALVORA_SHOTS=DIR keeps screenshots.
set -u

kalvo=${1:?usage: sysedit_merge_check.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}
shots=${KALVORA_SHOTS:-}

for tool in Xvfb icewm xdotool xwininfo import compare python3 iconv; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages xvfb, icewm, xdotool, x11-utils, imagemagick, python3)"
        exit 77
    fi
done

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
    echo "--- records"
    records 2>&1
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

# Three years back, so that no record is today's: 03-04 twice (hour 10 = 1500 each), and
# 03-05 with an hour of 3605, which the check drops. The recorder appends today's record.
user=$(id -un)
old=$(($(date +%Y) - 3))
file="$work/home/Personal/$user/Kalvo.KVD"
mkdir -p "$work/home/Personal/$user" "$work/user"
python3 - "$file" "$old" <<'PY' || fail "could not write the records"
import struct, sys
path, year = sys.argv[1], int(sys.argv[2])
def record(m, d, hour, value, times):
    hours = [0] * 24
    hours[hour] = value
    return struct.pack("<ih24h6i", value, times, *hours, year, m, d, 9, 0, 0)
with open(path, "wb") as f:
    f.write(record(3, 4, 10, 1500, 1))
    f.write(record(3, 2, 9, 100, 1))
    f.write(record(3, 4, 10, 1500, 2))
    f.write(record(3, 5, 9, 3605, 1))
PY
# Date, Time, Times and the hour that holds the time, one record a line; today's last.
records() {
    "$kalvoctl" --home "$work/home/" records "Personal/$user/Kalvo.KVD" | tr -d '\r' |
        awk -F, 'NR > 1 { h = ""; for (i = 10; i <= 33; i++) if ($i != 0) h = h " H" i - 10 "=" $i;
                          print $2 "-" $3 "-" $4, $8, $9 h }'
}

exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 10 test -s "$work/displayfd" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/displayfd")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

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
# A message box carries the program's name, as does the tray icon.
find_box() {
    local w
    for w in $(visible_windows); do
        if [ "$w" != "$icon" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Kalvora ]; then
            box=$w
            return 0
        fi
    done
    return 1
}
activate() {
    xdotool windowactivate --sync "$1" 2>/dev/null &&
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}
# Brings the window forward and presses each key given.
keys_to() {
    local window=$1
    shift
    wait_for 10 activate "$window" || fail "$(xdotool getwindowname "$window") could not be activated"
    sleep 0.3
    local key
    for key in "$@"; do
        xdotool key --clearmodifiers "$key"
        sleep 0.15
    done
}
# The question the last key asked, answered with its default button, Yes.
answer_yes() {
    box=
    wait_for 20 find_box || fail "$1 asked no question"
    shot "question-$1"
    keys_to "$box" Return
    wait_for 20 eval '! xwininfo -id "$box" 2>/dev/null | grep -q IsViewable' ||
        fail "the question of $1 did not close"
}
# The window's picture, to see a key take effect; a refused grab under load is tried again.
grab() {
    import -window "$1" "$2" 2>/dev/null
}
# Another page differs in thousands of pixels; a blinking cursor in a dozen.
turned() {
    local diff
    grab "$1" "$work/now.png" || return 1
    diff=$(compare -metric AE "$2" "$work/now.png" null: 2>&1)
    [ "${diff%% *}" -gt 5000 ] 2>/dev/null
}
# Ctrl+Tab to the next page, seen on the screen before the next key.
next_page() {
    wait_for 10 grab "$1" "$work/page.png" || fail "could not grab System Edit"
    keys_to "$1" ctrl+Tab
    wait_for 15 turned "$1" "$work/page.png" || fail "Ctrl+Tab did not turn System Edit's page"
}

icon=
wait_for 30 find_icon || fail "no tray icon appeared"
wait_for 20 eval '! has_window メッセージ'

# セットアップ (the third submenu) holds 環境設定, システムエディット, …
before=$(visible_windows | sort)
eval "$(xdotool getwindowgeometry --shell "$icon")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
wait_for 10 eval '[ -n "$(comm -13 <(echo "$before") <(visible_windows | sort))" ]' ||
    fail "the right button opened no menu"
sleep 0.3
xdotool key Down Down Down Right
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Return
wait_for 20 has_window "System Edit" || fail "システムエディット did not open System Edit"
sysedit=$found
shot sysedit-open

# Tab puts the focus on the first page; each page turned to puts it on the page's first
# button. The fourth page, レコードチェック, starts with チェック開始.
keys_to "$sysedit" Tab
for page in 1 2 3; do
    next_page "$sysedit"
done
shot sysedit-check-page

# 整合 is the fourth button.
keys_to "$sysedit" Tab Tab Tab space
answer_yes 整合
merged() {
    [ "$(records | head -n 3)" = "$old-3-2 100 1 H9=100
$old-3-4 3000 3 H10=3000
$old-3-5 3605 1 H9=3605" ] && [ "$(records | wc -l)" -eq 4 ]
}
wait_for 30 merged || fail "整合 did not merge the two records of $old-03-04"
echo "ok: 整合 merged $old-03-04 into one record of 3000 seconds"

# Today's record must have counted a second, or the check would drop it too.
wait_for 30 eval '[ "$(records | tail -n 1 | cut -d" " -f2)" -gt 0 ]' ||
    fail "today's record counted no second"

# System Edit shows again after the merge; チェック開始 is three buttons back.
wait_for 20 eval 'xwininfo -id "$sysedit" 2>/dev/null | grep -q IsViewable' ||
    fail "System Edit did not come back after 整合"
keys_to "$sysedit" shift+Tab shift+Tab shift+Tab space
summary="チェックは終了しました。合計 1 個のエラーがありました。"
wait_for 30 grep -q -x "$summary" "$work/journal" || fail "the check gave no summary line"
sleep 0.5
shot check-messages
lines=$(sed -n '/^No\.1 /,$p' "$work/journal" | head -n 6)
want="No.1 のレコードは異常ありません。
No.2 のレコードは異常ありません。
No.3 の時間別記録に異常がありました。ログへ切り捨てます。
No.4 のレコードは異常ありません。

$summary"
[ "$lines" = "$want" ] || fail "the check's lines were:
$lines"
[ "$(records | head -n 2)" = "$old-3-2 100 1 H9=100
$old-3-4 3000 3 H10=3000" ] && [ "$(records | wc -l)" -eq 3 ] ||
    fail "the check did not drop $old-03-05 alone"
iconv -f CP932 -t UTF-8 "$work/home/LogFile.log" 2>/dev/null |
    grep -q 'ﾚｺｰﾄﾞﾁｪｯｸで切り捨てたレコードの記録です' ||
    fail "the dropped record is not in LogFile.log"
echo "ok: the check dropped $old-03-05, logged it and gave its lines"

kill -TERM "$kalvo_pid"
wait "$kalvo_pid"
status=$?
[ "$status" -eq 0 ] || fail "kalvo ended with status $status"
echo "PASS: System Edit merged and checked the record file through the tray menu"
exit 0
