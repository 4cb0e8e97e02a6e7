#!/bin/bash
# Kills `kalvoctl fleet push` with SIGKILL at random moments and checks after every kill that
# the server holds this machine's rows as they were before that push or as the folder now
# has them, never a part of the batch; the push after the last kill converges.
#
# Usage: fleet_kill_loop.sh KALVOCTL [N]     (N kills, default 30; KALVORA_STRESS_SEED repeats)
FLEET_CTL=${1:?usage: fleet_kill_loop.sh KALVOCTL [N]}
kills=${2:-30}
source "$(dirname "${BASH_SOURCE[0]}")/fleet_lib.sh"
RANDOM=${KALVORA_STRESS_SEED:-$$}

fleet_server_start
"$FLEET_CTL" fleet init "$FLEET_ADMIN" >/dev/null || fail "init"
fleet_add_role pc_a
home=$FLEET_WORK/a
fleet_make_home "$home" 7 3000
echo 00112233445566778899aabbccddeeff >"$FLEET_WORK/id"
export KALVORA_MACHINE_ID_FILE=$FLEET_WORK/id
"$FLEET_CTL" --home "$home" fleet connect "$(fleet_conninfo pc_a)" --name alpha >/dev/null ||
    fail "connect"

before_kill=0 after_kill=0 finished=0
for ((n = 1; n <= kills; n++)); do
    server_rows alpha >"$FLEET_WORK/before"
    # Changed days and days deleted here; every third round the whole history goes (--all),
    # and every fourth the ledger is lost and rebuilt from the server inside the push.
    for file in "$home"/Personal/*/Kalvo.KVD "$home/Public/Kalvo.KVD"; do
        python3 "$fleet_here/fleet_rows.py" touch "$file" "$RANDOM" 200
        truncate -s -$((78 * (RANDOM % 3))) "$file"
    done
    all=
    [ $((n % 3)) -eq 0 ] && all=--all
    [ $((n % 4)) -eq 0 ] && rm -f "$home/Fleet.ledger"
    local_rows "$home" >"$FLEET_WORK/after"
    "$FLEET_CTL" --home "$home" fleet push --quiet $all 2>"$FLEET_WORK/push.err" &
    pid=$!
    sleep "0.$(printf '%03d' $((RANDOM % 250)))"
    if kill -9 "$pid" 2>/dev/null; then
        wait "$pid" 2>/dev/null
    else
        wait "$pid" || fail "push $n failed on its own: $(cat "$FLEET_WORK/push.err")"
        finished=$((finished + 1))
    fi
    # A killed client's transaction ends when the server sees the socket close.
    sleep 0.3
    server_rows alpha >"$FLEET_WORK/now"
    if cmp -s "$FLEET_WORK/now" "$FLEET_WORK/before"; then
        before_kill=$((before_kill + 1))
    elif cmp -s "$FLEET_WORK/now" "$FLEET_WORK/after"; then
        after_kill=$((after_kill + 1))
    else
        fail "kill $n left part of a batch: $(diff "$FLEET_WORK/now" "$FLEET_WORK/after" | wc -l) lines differ from the folder, $(diff "$FLEET_WORK/now" "$FLEET_WORK/before" | wc -l) from before"
    fi
done
"$FLEET_CTL" --home "$home" fleet push --quiet || fail "the last push"
expect_converged "$home" alpha "after $kills kills"
echo "PASS: $kills rounds; the server held the batch before $before_kill times, after $((after_kill)) times (of which $finished pushes ended before the kill)"
