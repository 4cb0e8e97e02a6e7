#!/bin/bash
# The real recorder on a private X server: a password set through the user edit window (password
# use on, 環境設定 guarded, the number typed twice into the password window), the recorder ended
# and started again, and 環境設定 refused until the password is entered through パスワード.
# Neither Users.sys nor anything the recorder writes may hold the password in the clear.
#
# Usage: password_guard_restart.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) when the X tools are missing. KALVORA_SHOTS=DIR keeps screenshots.
set -u

kalvo=${1:?usage: password_guard_restart.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}
shots=${KALVORA_SHOTS:-}

. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
e2e_require od

# The password 4711-2583: its halves, the number and the number's four bytes as stored in the
# clear (87 e1 ce 02, little-endian).
first_half=4711
second_half=2583
clear_number=47112583
clear_bytes=" 87 e1 ce 02"

start_desktop

# セットアップ holds 環境設定, システムエディット, ユーザーエディット, メンテナンス; a disabled
# item (メンテナンス, for now) is passed over by the keyboard.
choose_setup() { choose 3 0; }
choose_user_edit() { choose 3 2; }
choose_password() { choose 4; }

# The password window's two halves: Return goes from the first to the second, then to 決定.
type_password() {
    local window=$1
    xdotool windowactivate --sync "$window" 2>/dev/null
    sleep 0.3
    xdotool type --delay 60 "$first_half"
    xdotool key --clearmodifiers Return
    xdotool type --delay 60 "$second_half"
    xdotool key --clearmodifiers Return
    sleep 0.2
    xdotool key --clearmodifiers Return
}
answer_password_window() {
    wait_for 10 has_window Password || fail "no password window asked ($1)"
    local window
    window=$found
    shot "password-$1"
    type_password "$window"
    wait_for 10 eval "! xdotool getwindowname $window >/dev/null 2>&1 || ! visible_windows | grep -qx $window" ||
        fail "the password window stayed open ($1)"
}

# Run 1: protection switched on with 環境設定 guarded, then the password set.
start_kalvo
choose_user_edit
wait_for 10 has_window ユーザーエディット || fail "ユーザーエディット did not open the user edit window"
edit=$found
shot user-edit
# The focus starts on the tab strip; Tab walks パスワードを使う, the eight guards, 更新 and
# パスワードを変更 in this order. 環境設定 is the fourth guard.
keys_to "$edit" Tab space Tab Tab Tab Tab space Tab Tab Tab Tab Tab
shot user-edit-ticked
xdotool key --clearmodifiers space
wait_for 10 has_box || fail "更新 asked nothing"
keys_to "$(message_box)" Return
wait_for 10 eval '! has_box' || fail "the question after 更新 stayed open"
keys_to "$edit" Tab space
answer_password_window first
answer_password_window second
has_box && fail "the password change was refused (the two answers differed?)"
sleep 0.5
shot user-edit-changed
close_window "$edit"
wait_for 10 eval '! has_window ユーザーエディット' || fail "the user edit window did not close"
end_kalvo

# The clear password is nowhere: not in Users.sys as its number or its text, not in the log,
# the journal or the error output.
users_sys=$(find "$work/home" -name Users.sys | head -n1)
[ -n "$users_sys" ] || fail "no Users.sys was written"
od -An -v -tx1 "$users_sys" | tr -s ' \n' ' ' | grep -q "$clear_bytes" &&
    fail "Users.sys holds the password number in the clear"
no_clear_text() {
    local file
    for file in "$@"; do
        grep -a -q -e "$clear_number" -e "$first_half-$second_half" \
            "$file" && fail "${file#"$work"/} holds the password in the clear"
    done
    return 0
}
"$kalvoctl" --home "$work/home/" users >"$work/users.csv" || fail "kalvoctl could not list the users"
no_clear_text "$users_sys" "$work/users.csv"

# Run 2: the guard holds across the restart.
start_kalvo
choose_setup
wait_for 10 has_box || fail "環境設定 was not refused while locked"
shot refusal
refusal=$(message_box)
keys_to "$refusal" Return
wait_for 10 eval '! has_box' || fail "the refusal stayed open"
sleep 1
has_window "Kalvora  Setup" && fail "the setup dialog opened while locked"

choose_password
answer_password_window unlock
wait_for 10 grep -q "パスワードを受理しました。" "$work/journal.$run" ||
    fail "the password entered was not accepted"
wait_for 20 eval '! has_window メッセージ'
choose_setup
wait_for 10 has_window "Kalvora  Setup" || fail "環境設定 opened no setup dialog once unlocked"
shot setup-unlocked
close_window "$found"
wait_for 10 eval '! has_window "Kalvora  Setup"' || fail "the setup dialog did not close"
end_kalvo

mapfile -t written < <(find "$work/home" -type f)
no_clear_text "$work"/journal.* "$work"/errors.* "${written[@]}"
for file in "${written[@]}"; do
    od -An -v -tx1 "$file" | tr -s ' \n' ' ' | grep -q "$clear_bytes" &&
        fail "${file#"$work"/} holds the password number in the clear"
done
echo "PASS: the password set in the user edit window guarded 環境設定 across a restart"
exit 0
