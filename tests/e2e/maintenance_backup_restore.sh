#!/bin/bash
# The real recorder on a private X server: メンテナンス opened from the tray's command menu, a
# system backup taken from its page SysBackUp, the user put back to a daily copy from the page
# UserRestore, and the whole system put back to the backup from the page SysRestore, every
# question answered with the keyboard; the record file and the settings read back with kalvoctl
# after each step. A second run ticks "Restoration Mode" on the splash: only the maintenance
# window opens, without a tray icon, and closing it starts measuring.
#
# Usage: maintenance_backup_restore.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) when a tool is missing. KALVORA_SHOTS=DIR keeps screenshots.
set -u

kalvo=${1:?usage: maintenance_backup_restore.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}
shots=${KALVORA_SHOTS:-}

. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
e2e_require import compare python3
on_failure() {
    echo "--- records"
    records 2>&1
    echo "--- files"
    (cd "$work/home" && find . -maxdepth 3 | sort)
}

# The personal file holds $old-03-04; a daily copy of $old-03-10 waits beside it, with its
# system record. The start adds today's copy of the file as it found it.
user=$(id -un)
old=$(($(date +%Y) - 3))
today=$(date +%Y／%m／%d)
folder="$work/home/Personal/$user"
mkdir -p "$folder" "$work/user"
python3 - "$folder" "$old" <<'PY' || fail "could not write the records"
import struct, sys
folder, year = sys.argv[1], int(sys.argv[2])
def record(m, d, value):
    hours = [0] * 24
    hours[10] = value
    return struct.pack("<ih24h6i", value, 1, *hours, year, m, d, 9, 0, 0)
with open(folder + "/Kalvo.KVD", "wb") as f:
    f.write(record(3, 4, 1500))
copy = folder + "/%04d／03／10" % year
with open(copy + ".KV_", "wb") as f:
    f.write(record(3, 10, 700))
with open(copy + ".sy_", "wb") as f:
    f.write(b"[Public]\r\nTime=700\r\nStartingTimes=5\r\nCompleted=-1\r\n")
PY
# Date and Time, one record a line.
records() {
    "$kalvoctl" --home "$work/home/" records "Personal/$user/Kalvo.KVD" | tr -d '\r' |
        awk -F, 'NR > 1 { print $2 "-" $3 "-" $4, $8 }'
}
starts() {
    "$kalvoctl" --home "$work/home/" reg get "Personal\\$user\\System" StartingTimes
}
# The question or note on the screen, answered with its default button (Yes, or OK).
answer() {
    local box
    wait_for 30 eval 'box=$(message_box)' || fail "$1: no message box"
    shot "box-$1"
    keys_to "$box" Return
    wait_for 20 eval '! xwininfo -id "$box" 2>/dev/null | grep -q IsViewable' ||
        fail "$1: the box did not close"
}
viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable
}
# After an operation its window shows again in place of the progress window.
back_again() {
    wait_for 60 viewable "$maint" || fail "the maintenance window did not come back after $1"
    sleep 0.5
}
grab() {
    import -window "$1" "$2" 2>/dev/null
}
differs() {
    local diff
    grab "$1" "$work/now.png" || return 1
    diff=$(compare -metric AE "$2" "$work/now.png" null: 2>&1)
    [ "${diff%% *}" -gt "$3" ] 2>/dev/null
}
# Ctrl+Tab to the next page, seen on the screen before the next key; the page's first control
# takes the focus.
turn() {
    wait_for 10 grab "$maint" "$work/page.png" || fail "could not grab the maintenance window"
    keys_to "$maint" "$1"
    wait_for 15 differs "$maint" "$work/page.png" 2000 || fail "$1 did not turn the page"
    sleep 0.3
}

start_desktop
start_kalvo
[ "$(records)" = "$old-3-4 1500
$(date +%Y-%-m-%-d) $(records | tail -n 1 | cut -d' ' -f2)" ] || fail "the start did not add today's record"
[ -f "$folder/$today.KV_" ] || fail "the start made no daily copy"

# セットアップ (the third submenu): 環境設定, システムエディット, ユーザーエディット, メンテナンス.
choose 3 3
wait_for 20 has_window "Kalvorin メンテナンス" || fail "メンテナンス did not open the maintenance window"
maint=$found
shot maintenance-userrestore
echo "ok: メンテナンス opened the maintenance window"

# SysBackUp: ﾊﾞｯｸｱｯﾌﾟ開始, its question, then its note.
keys_to "$maint" Tab
turn ctrl+Tab
grab "$maint" "$work/before-backup.png"
shot maintenance-sysbackup
keys_to "$maint" space
answer backup-question
answer backup-done
back_again backup
[ -f "$work/home/BackUp/$today.Info" ] || fail "the backup wrote no $today.Info"
[ -f "$work/home/BackUp/$user.PL" ] || fail "the backup holds no $user.PL"
wait_for 10 differs "$maint" "$work/before-backup.png" 50 ||
    fail "the label did not change after the backup"
shot maintenance-sysbackup-done
echo "ok: the backup wrote BackUp/ and its label changed"

# SysRestore, then back to UserRestore, whose list has the focus: Home picks the oldest copy.
turn ctrl+Tab
shot maintenance-sysrestore
turn ctrl+shift+Tab
turn ctrl+shift+Tab
keys_to "$maint" Home Tab space
answer user-warning
answer user-last-notice
answer user-restart
restored="全ての情報は $old／03／10 の時点に戻され、新規計測が開始されました。"
wait_for 30 grep -q -x "$restored" "$work/journal.1" || fail "the user restore gave no closing line"
grep -q -x "再起動完了しました。" "$work/journal.1" || fail "the user restore did not restart"
back_again "the user restore"
[ "$(records | head -n 1)" = "$old-3-10 700" ] && ! records | grep -q "^$old-3-4 " ||
    fail "the user restore did not put back the copy of $old-03-10"
[ "$(starts)" = 6 ] || fail "StartingTimes is $(starts) after the user restore, not 5 + 1"
echo "ok: the user restore put back $old-03-10 and restarted"

# SysRestore: three questions, then the note that it restarts.
turn ctrl+Tab
turn ctrl+Tab
keys_to "$maint" space
answer restore-question
answer restore-again
answer restore-final
answer restore-restart
wait_for 30 grep -q -x "再起動しました。" "$work/journal.1" || fail "the system restore did not restart"
back_again "the system restore"
[ "$(records | head -n 1)" = "$old-3-4 1500" ] && ! records | grep -q "^$old-3-10 " ||
    fail "the system restore did not put back the records of the backup"
[ "$(starts)" = 2 ] || fail "StartingTimes is $(starts) after the system restore, not 1 + 1"
[ -d "$work/home/RestoreUndo" ] || fail "the system restore kept no RestoreUndo/"
[ -f "$folder/$old／03／10.KV_" ] || fail "the system restore dropped a daily copy"
echo "ok: the system restore put back the backup and restarted"

keys_to "$maint" alt+F4
wait_for 20 eval '! viewable "$maint"' || fail "the maintenance window did not close"
end_kalvo

# Restoration mode: the box on the splash, ticked while the splash waits longer than usual, so
# that a loaded machine cannot miss the 2.5 s.
start_recorder .2 KALVORA_SPLASH_MS=10000
wait_for 30 has_window インフォメーション || fail "no splash appeared"
splash=$found
wait_for 10 viewable "$splash" || fail "the splash is not shown"
shot splash
xdotool mousemove --window "$splash" 30 162 click 1
sleep 0.5
shot splash-ticked
wait_for 90 has_window "Kalvorin メンテナンス" ||
    fail "restoration mode did not open the maintenance window"
maint=$found
shot restoration-mode
find_icon && fail "restoration mode added a tray icon"
grep -q "Exit Restoretion Mode" "$work/journal.2" && fail "restoration mode ended by itself"
keys_to "$maint" alt+F4
wait_for 30 find_icon || fail "closing the maintenance window added no tray icon"
wait_for 20 grep -q -x "Exit Restoretion Mode......" "$work/journal.2" ||
    fail "closing the maintenance window did not say so"
[ "$(starts)" = 3 ] || fail "StartingTimes is $(starts) after restoration mode, not 2 + 1"
echo "ok: restoration mode opened only the maintenance window and measured once it closed"
run=2
end_kalvo

echo "PASS: メンテナンス backed up, restored a user and the system, and restoration mode started measuring"
exit 0
