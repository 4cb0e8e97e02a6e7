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


. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
e2e_require od
start_desktop

# セットアップ holds 環境設定, システムエディット, ユーザーエディット, メンテナンス.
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
