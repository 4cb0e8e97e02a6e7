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

. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
e2e_require import compare python3 iconv
on_failure() {
    echo "--- records"
    records 2>&1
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

start_desktop
start_recorder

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

wait_for_icon

# セットアップ (the third submenu) holds 環境設定, システムエディット, …
choose_from_menu Down Down Down Right Down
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
