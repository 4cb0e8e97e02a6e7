#!/bin/bash
# Two real Unix accounts of one Unix group share a set-group-ID program folder, each running
# `kalvo` in turn: the second can write what the first made (Registry.db, Users.sys, the log),
# and while one recorder runs, the other's start ends at once. The accounts are made here and
# removed afterwards, whatever happens.
#
# Usage: shared_folder_two_accounts.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) unless run as root with useradd, setpriv and flock at hand.
set -u

kalvo=${1:?usage: shared_folder_two_accounts.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}
kalvo=$(realpath "$kalvo")
kalvoctl=$(realpath "$kalvoctl")

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: needs root to make two Unix accounts"
    exit 77
fi
for tool in useradd userdel groupadd groupdel setpriv flock stat; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

tag=kv$$
group=${tag}g
users=("${tag}a" "${tag}b")
work=$(mktemp -d)
made_group=
made_users=()
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    for user in "${made_users[@]}"; do
        userdel "$user" >/dev/null 2>&1
    done
    [ -n "$made_group" ] && groupdel "$group" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for file in "$work"/journal.* "$work"/errors.*; do
        [ -f "$file" ] || continue
        echo "--- ${file##*/}"
        cat "$file"
    done
    ls -lRa "$work/shared" 2>/dev/null
    exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"

groupadd "$group" || fail "groupadd $group failed"
made_group=1
for user in "${users[@]}"; do
    mkdir -p "$work/home-$user"
    useradd -M -N -g "$group" -d "$work/home-$user" -s /bin/sh "$user" || fail "useradd $user failed"
    made_users+=("$user")
    mkdir -p "$work/run-$user"
    chmod 700 "$work/run-$user"
    chown "$user:$group" "$work/home-$user" "$work/run-$user"
done
chmod 755 "$work"
shared="$work/shared"
mkdir "$shared"
chgrp "$group" "$shared"
chmod 2775 "$shared"

# The recorder holds an flock on Kalvora.lock while it runs.
locked() {
    [ -e "$shared/Kalvora.lock" ] && ! flock -n "$shared/Kalvora.lock" true
}

run=0
kalvo_pid=
# Starts kalvo as the user, without a desktop, with a umask that keeps files to the owner.
start_as() {
    local user=$1
    run=$((run + 1))
    (
        umask 077
        cd "$work/home-$user" || exit 1
        exec env -i PATH=/usr/bin:/bin HOME="$work/home-$user" XDG_RUNTIME_DIR="$work/run-$user" USER="$user" LOGNAME="$user" \
            KALVORA_HOME="$shared/" LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=Asia/Tokyo \
            QT_QPA_PLATFORM=offscreen ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} \
            ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} \
            setpriv --reuid="$user" --regid="$group" --init-groups -- "$kalvo"
    ) >"$work/journal.$run" 2>"$work/errors.$run" &
    kalvo_pid=$!
    pids+=("$kalvo_pid")
}
end_kalvo() {
    kill -TERM "$kalvo_pid"
    wait "$kalvo_pid"
    local status=$?
    [ "$status" -eq 0 ] || fail "kalvo of run $run ended with status $status"
}

# Each account measures in turn; the second one writes into what the first one made.
for user in "${users[@]}"; do
    start_as "$user"
    wait_for 60 locked || fail "kalvo of $user did not take the program folder"
    sleep 3
    kill -0 "$kalvo_pid" 2>/dev/null || fail "kalvo of $user ended by itself"
    end_kalvo
done

# One recorder per folder, whoever is logged on: b's start ends while a's recorder runs.
start_as "${users[0]}"
first=$kalvo_pid
wait_for 60 locked || fail "kalvo of ${users[0]} did not take the program folder again"
start_as "${users[1]}"
second=$kalvo_pid
wait_for 30 eval '! kill -0 $second 2>/dev/null' || fail "a second recorder ran beside the first"
wait "$second" || fail "the second start did not end normally"
kill -0 "$first" 2>/dev/null || fail "the first recorder ended when the second started"
kalvo_pid=$first
end_kalvo

listed=$("$kalvoctl" --home "$shared/" users) || fail "kalvoctl could not list the users"
for user in "${users[@]}"; do
    grep -q "^[0-9]*,$user," <<<"$listed" || fail "Users.sys does not list $user: $listed"
    time=$("$kalvoctl" --home "$shared/" reg get "Personal\\$user\\System" StartingTimes) ||
        fail "no system record for $user"
    [ "$time" -ge 1 ] || fail "$user's starts were not counted ($time)"
    [ -s "$shared/Personal/$user/Kalvo.KVD" ] || fail "no record file for $user"
done
# Everything is the group's and writable by it; the lock only needs to be readable.
while IFS= read -r -d '' path; do
    mode=$(stat -c '%a %G' "$path")
    [ "${mode#* }" = "$group" ] || fail "$path belongs to another group ($mode)"
    bits=${mode%% *}
    group_bits=${bits: -2:1}
    need=6
    [ "${path##*/}" = Kalvora.lock ] && need=4
    [ $((group_bits & need)) -eq "$need" ] || fail "$path is not group-writable ($mode)"
done < <(find "$shared" -mindepth 1 \( -type f -o -type d \) -print0)
echo "PASS: two accounts of one group measured in turn in one shared program folder"
exit 0
