#!/bin/bash
# The real recorder on a private X server: the diary and the talk window opened from the tray's
# command menu, Japanese typed into them as a keyboard would (xdotool types Unicode), and what
# they stored checked with kalvoctl and in the error log.
#
# Usage: diary_talk_japanese.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) when the X tools are missing. KALVORA_SHOTS=DIR keeps screenshots.
set -u

kalvo=${1:?usage: diary_talk_japanese.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}
shots=${KALVORA_SHOTS:-}

. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
e2e_require iconv
start_desktop
start_recorder
wait_for_icon

stored() {
    "$kalvoctl" --home "$work/home/" reg get "$1" "$2"
}

user=$(id -un)
diaries="Personal\\$user\\Diaries"
today=$(date +%Y%m%d)

# The diary: opened on today, every key saved, a line break stored as CR LF.
choose_tool 0
wait_for 10 has_window 日記をつける || fail "日記をつける did not open the diary"
diary=$found
want=$'今日は晴れ。\r\nab'
type_until '[ "$(stored "$diaries" "$today" 2>/dev/null)" = "$want" ]' "$diary" \
    "<SelectAll>" "今日は晴れ。" "<Return>" "ab"
got=$(stored "$diaries" "$today")
[ "$got" = "$want" ] || fail "the diary stored '$(printf %q "$got")', not '$(printf %q "$want")'"
shot diary

# The talk window: the control conversation writes both system dumps to the error log.
# ツール holds 日記をつける, 計算機, ピヨと話す, … in this order.
choose_tool 2
wait_for 10 has_window ピヨとお話し || fail "ピヨと話す did not open the talk window"
talk=$found
log="$work/home/LogFile.log"
dumped() {
    [ -f "$log" ] && iconv -f CP932 -t UTF-8 "$log" | grep -q '９５レジストリ参照のシステム設定です'
}
type_into "$talk" "Cexp #Aozc# Egfcapg Daikbt" "<Return>"
type_until dumped "$talk" "システムを出して" "<Return>" ||
    fail "the control conversation wrote no dump to LogFile.log"
type_into "$talk" "Runoo #Omgt# Marrvvz Kqfhob" "<Return>"
captions=$(iconv -f CP932 -t UTF-8 "$log" | tr -d '\r' | grep 'ピヨが出力した')
[ "$captions" = $'ピヨが出力したメモリーに存在にするシステム設定です\nピヨが出力した９５レジストリ参照のシステム設定です' ] ||
    fail "the dump captions were: $captions"
shot talk

# An unknown sentence opens the word-list editor with it; the answer taught is stored.
type_until 'has_window "「ピヨ」 カスタマイズ"' "$talk" "ピヨの好物は" "<Return>" ||
    fail "an unknown sentence opened no editor"
editor=$found
shot editor
# The message window closes itself after a second; typing waits for it.
wait_for 20 eval '! has_window メッセージ'
# The sentence arrives in the sentence box; Enter goes on to the answer, Enter stores it. Typed
# again, the sentence is typed too, from the answer box back in the sentence box.
type_until '[ "$(stored PiyoWords ピヨの好物は 2>/dev/null)" = ひまわりの種 ]' "$editor" \
    "<Return>" "ひまわりの種" "<Return>" "<Retry>" \
    "<ShiftTab>" "<SelectAll>" "ピヨの好物は" "<Return>" "<SelectAll>" "ひまわりの種" "<Return>" ||
    fail "the editor stored '$(stored PiyoWords ピヨの好物は)' for ピヨの好物は"
shot editor-typed

kill -TERM "$kalvo_pid"
wait "$kalvo_pid"
status=$?
[ "$status" -eq 0 ] || fail "kalvo ended with status $status"
echo "PASS: diary and talk window took Japanese typed on the keyboard"
exit 0
