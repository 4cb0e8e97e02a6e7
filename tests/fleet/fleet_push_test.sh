#!/bin/bash
# kalvoctl fleet against a real PostgreSQL 15 server: init, connect, push and its mirror of
# local changes, the server stopped in the middle of a push, row-level security between two
# machines and the reader, and refused input that leaves everything local as it was.
#
# Usage: fleet_push_test.sh KALVOCTL
FLEET_CTL=${1:?usage: fleet_push_test.sh KALVOCTL}
source "$(dirname "${BASH_SOURCE[0]}")/fleet_lib.sh"

fleet_server_start

# --- init: creates, then finds it current; a newer schema is refused.
run_ctl fleet init "$FLEET_ADMIN"
[ "$status" -eq 0 ] || fail "init: $err"
run_ctl fleet init "$FLEET_ADMIN"
[ "$status" -eq 0 ] && [[ $out == *すでに* ]] || fail "second init: $status $out $err"
[ "$(admin_sql "SELECT count(*) FROM pg_inherits WHERE inhparent = 'kalvora.days'::regclass")" -gt 50 ] ||
    fail "day rows are not partitioned by year"

fleet_add_role pc_a
fleet_add_role pc_b
admin_sql "CREATE ROLE viewer LOGIN PASSWORD 'pw-viewer'; GRANT kalvora_reader TO viewer" >/dev/null
echo "$sock:5432:kalvora:viewer:pw-viewer" >>"$PGPASSFILE"

a=$FLEET_WORK/a
b=$FLEET_WORK/b
fleet_make_home "$a" 1
fleet_make_home "$b" 2
echo 0123456789abcdef0123456789abcdef >"$FLEET_WORK/id-a"
echo fedcba9876543210fedcba9876543210 >"$FLEET_WORK/id-b"
ctl_a() { KALVORA_MACHINE_ID_FILE=$FLEET_WORK/id-a run_ctl --home "$a" "$@"; }
ctl_b() { KALVORA_MACHINE_ID_FILE=$FLEET_WORK/id-b run_ctl --home "$b" "$@"; }

# --- connect: passwords refused, names unique per machine.
for bad in "$(fleet_conninfo pc_a) password=secret" \
    "postgresql://pc_a:secret@localhost/kalvora" "host=$sock dbname=kalvora user=pc_a sslmode=bogus" \
    "not a conninfo" "host=no-such-host.invalid dbname=kalvora user=pc_a" \
    "host=$sock dbname=kalvora user=nobody"; do
    before=$(local_state "$a")
    ctl_a fleet connect "$bad" --name alpha
    case "$bad" in
    *secret*) expect_one_line_failure "pgpass" "connect '$bad'" ;;
    *) expect_one_line_failure "" "connect '$bad'" ;;
    esac
    [ "$before" = "$(local_state "$a")" ] || fail "connect '$bad' changed the folder"
done
ctl_a fleet connect "$(fleet_conninfo pc_a)" --name alpha
[ "$status" -eq 0 ] || fail "connect a: $err"
[ "$("$FLEET_CTL" --home "$a" reg get Fleet Conninfo)" = "$(fleet_conninfo pc_a)" ] ||
    fail "Conninfo is not in section Fleet"
ctl_b fleet connect "$(fleet_conninfo pc_b)" --name alpha
expect_one_line_failure "alpha" "a taken name"
ctl_b fleet connect "$(fleet_conninfo pc_b)" --name beta
[ "$status" -eq 0 ] || fail "connect b: $err"
# A folder copied to another computer does not push as the first one.
KALVORA_MACHINE_ID_FILE=$FLEET_WORK/id-b run_ctl --home "$a" fleet push
expect_one_line_failure "connect" "push from a copied folder"

# --- push, status, idempotence.
ctl_a fleet status
[[ $out == *"送信待ち: "[1-9]* ]] && [[ $out == *"最後の送信: まだありません"* ]] || fail "status before: $out"
ctl_a fleet push --quiet
[ "$status" -eq 0 ] && [ -z "$out$err" ] || fail "quiet push printed or failed: $status $out $err"
expect_converged "$a" alpha
ctl_b fleet push
[ "$status" -eq 0 ] || fail "push b: $err"
expect_converged "$b" beta
ctl_a fleet status
[[ $out == *"送信待ち: 0 日"* ]] && [[ $out == *"応答: あり"* ]] || fail "status after: $out"
ctl_a fleet push
[[ $out == *"変更 0 日、削除 0 日"* ]] || fail "an unchanged folder sent rows: $out"
[ "$(admin_sql "SELECT starts, ends, downs, seconds FROM kalvora.users u JOIN kalvora.machines m
    USING (machine_id) WHERE m.name = 'alpha' AND u.user_name = 'Taro'")" = "12|9|2|86400" ] ||
    fail "user totals"

# --- local changes mirrored: a merge, a delete, a restore, a lost ledger.
"$FLEET_CTL" --home "$a" backup >/dev/null || fail "backup"
"$FLEET_CTL" --home "$a" reorg --merge --file Personal/Taro/Kalvo.KVD >/dev/null || fail "merge"
ctl_a fleet push
expect_converged "$a" alpha "after a merge"
# --- reports across the fleet, through the reader role, against the local report.
viewer=$(fleet_conninfo viewer)
for period in "month --month 2024-03" "year --year 2024" "day --date $(
    "$FLEET_CTL" records "$a/Personal/Taro/Kalvo.KVD" | sed -n 2p | awk -F, '{printf "%04d-%02d-%02d", $2, $3, $4}')"; do
    run_ctl fleet report $period --machine alpha --user Taro --format csv --conninfo "$viewer"
    [ "$status" -eq 0 ] || fail "fleet report $period: $err"
    [ "$out" = "$("$FLEET_CTL" --home "$a" report $period --file Personal/Taro/Kalvo.KVD --format csv)" ] ||
        fail "fleet report $period differs from the local report: $out"
done
run_ctl fleet report year --year 2024 --by machine --format csv --conninfo "$viewer"
want=$(admin_sql "SELECT m.name || ',' || sum(d.seconds) FROM kalvora.days d JOIN kalvora.machines m
    USING (machine_id) WHERE d.year = 2024 AND d.seq = 0 GROUP BY m.name ORDER BY 1")
[ "$(printf '%s\n' "$out" | tail -n +2 | cut -d, -f1,2)" = "$want" ] || fail "--by machine: $out"
run_ctl fleet report year --year 2024 --by unit --machine "alpha' OR 'x'='x" beta --format json --conninfo "$viewer"
[ "$status" -eq 0 ] && [[ $out != *alpha* ]] && [[ $out == *'"unit":"personal:Taro"'* ]] ||
    fail "a quoted machine name was read as SQL: $out"
run_ctl fleet report year --year 2024 --conninfo "$(fleet_conninfo pc_a)"
expect_one_line_failure "kalvora_reader" "a report by a role that is not a reader"
run_ctl fleet graph month --month 2024-03 --machine alpha --out "$FLEET_WORK/fleet.png" --conninfo "$viewer"
[ "$status" -eq 0 ] && [ -s "$FLEET_WORK/fleet.png" ] || fail "fleet graph: $err"

first=$("$FLEET_CTL" records "$a/Public/Kalvo.KVD" | sed -n 2p | cut -d, -f2-4 | tr , -)
date=$(printf '%04d-%02d-%02d' $(echo "$first" | tr - ' '))
"$FLEET_CTL" --home "$a" reorg --delete "$date" --file Public/Kalvo.KVD >/dev/null || fail "delete"
ctl_a fleet push
[[ $out == *"削除 1 日"* ]] || fail "the deleted day was not deleted there: $out"
expect_converged "$a" alpha "after a delete"
"$FLEET_CTL" --home "$a" restore --yes >/dev/null || fail "restore"
ctl_a fleet push
expect_converged "$a" alpha "after a restore"
python3 "$fleet_here/fleet_rows.py" touch "$a/Personal/山田/Kalvo.KVD" 3
rm "$a/Fleet.ledger"
ctl_a fleet push
[[ $out == *"変更 1 日、削除 0 日 (送信済みの記録をサーバーの行から作り直しました)"* ]] ||
    fail "a lost ledger was not rebuilt from the server's rows: $out"
expect_converged "$a" alpha "after the ledger was lost"

# --- the server stopped in the middle of a push: big enough to be cut off mid-COPY.
for seed in 11 12 13 14 15 16 17 18; do
    python3 "$fleet_here/fleet_rows.py" touch "$a/Personal/Taro/Kalvo.KVD" "$seed"
done
rm "$a/Fleet.ledger"
before=$(local_state "$a")
KALVORA_MACHINE_ID_FILE=$FLEET_WORK/id-a "$FLEET_CTL" --home "$a" fleet push \
    >"$FLEET_WORK/out" 2>"$FLEET_WORK/stderr" &
push=$!
fleet_server_down immediate
wait $push
status=$?
err=$(cat "$FLEET_WORK/stderr")
if [ "$status" -ne 0 ]; then
    expect_one_line_failure "" "push with the server stopped"
    [ "$before" = "$(local_state "$a")" ] || fail "a failed push changed the folder"
fi
ctl_a fleet push
expect_one_line_failure "接続できません" "push to a stopped server"
[ "$before" = "$(local_state "$a")" ] || fail "a failed push changed the folder"
ctl_a fleet status
[ "$status" -eq 1 ] && [[ $out == *"応答: なし"* ]] || fail "status of a stopped server: $status $out"
fleet_server_up
ctl_a fleet push
[ "$status" -eq 0 ] || fail "push after the server came back: $err"
expect_converged "$a" alpha "after the server came back"

# --- row-level security: B and the reader cannot touch A's rows.
snapshot_a() {
    admin_sql "SELECT md5(string_agg(d::text, ';' ORDER BY d::text)) FROM kalvora.days d
        JOIN kalvora.machines m USING (machine_id) WHERE m.name = 'alpha'"
}
before=$(snapshot_a)
id_a=$(admin_sql "SELECT machine_id FROM kalvora.machines WHERE name = 'alpha'")
for role in pc_b viewer; do
    for sql in \
        "INSERT INTO kalvora.days SELECT * FROM kalvora.days LIMIT 0; INSERT INTO kalvora.days (machine_id, unit_kind, unit_name, user_name, year, month, day, seq, seconds, starts, h00, h01, h02, h03, h04, h05, h06, h07, h08, h09, h10, h11, h12, h13, h14, h15, h16, h17, h18, h19, h20, h21, h22, h23) VALUES ('$id_a', 'public', '', '', 2030, 1, 1, 0, 1, 1, 1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)" \
        "UPDATE kalvora.days SET seconds = 0 WHERE machine_id = '$id_a'" \
        "DELETE FROM kalvora.days WHERE machine_id = '$id_a'" \
        "UPDATE kalvora.machines SET name = 'stolen' WHERE machine_id = '$id_a'" \
        "DELETE FROM kalvora.users WHERE machine_id = '$id_a'"; do
        result=$(psql "$(fleet_conninfo $role)" -qAtX -v ON_ERROR_STOP=1 -c "$sql" 2>&1)
        # RLS hides A's rows from B's UPDATE and DELETE (0 rows); an INSERT is refused.
        case "$result" in
        *ERROR*) ;;
        *) [ "$role" = pc_b ] && [[ $sql != INSERT* ]] ||
            fail "$role could write: $sql -> $result" ;;
        esac
    done
done
[ "$before" = "$(snapshot_a)" ] || fail "A's rows changed under B's or the reader's writes"
[ "$(admin_sql "SELECT name FROM kalvora.machines WHERE machine_id = '$id_a'")" = alpha ] ||
    fail "B renamed A"
[ "$(psql "$(fleet_conninfo viewer)" -qAtX -c "SELECT count(*) > 0 FROM kalvora.days")" = t ] ||
    fail "the reader cannot read"

# --- bad input: wrong password, another schema version, a table altered by hand.
expect_refused() {
    local what=$1 needle=$2
    before=$(local_state "$a")
    ctl_a fleet push
    expect_one_line_failure "$needle" "$what"
    [ "$before" = "$(local_state "$a")" ] || fail "$what changed the folder"
}
python3 "$fleet_here/fleet_rows.py" touch "$a/Public/Kalvo.KVD" 5
cp "$PGPASSFILE" "$FLEET_WORK/pgpass.good"
sed -i 's/pw-pc_a$/wrong/' "$PGPASSFILE"
expect_refused "a wrong password" "password"
cp "$FLEET_WORK/pgpass.good" "$PGPASSFILE"
admin_sql "UPDATE kalvora.schema_version SET version = 2" >/dev/null
expect_refused "a newer schema" "バージョン 2"
run_ctl fleet init "$FLEET_ADMIN"
expect_one_line_failure "新しい" "init on a newer schema"
admin_sql "UPDATE kalvora.schema_version SET version = 1" >/dev/null
admin_sql "ALTER TABLE kalvora.days DROP COLUMN h23" >/dev/null
expect_refused "a table altered by hand" "kalvora.days"
admin_sql "ALTER TABLE kalvora.days ADD COLUMN h23 smallint NOT NULL DEFAULT 0" >/dev/null
ctl_a fleet push --all
[ "$status" -eq 0 ] || fail "push after the table was mended: $err"
expect_converged "$a" alpha "after the table was mended"

# --- an older schema is migrated by init (a version 0 table stands for one before ours).
admin_sql "DROP SCHEMA kalvora CASCADE; CREATE SCHEMA kalvora; CREATE TABLE kalvora.schema_version (version integer); INSERT INTO kalvora.schema_version VALUES (0)" >/dev/null
run_ctl fleet init "$FLEET_ADMIN"
[ "$status" -eq 0 ] && [[ $out == *"0 から 1"* ]] || fail "init on an older schema: $status $out $err"

# --- disconnect.
ctl_a fleet disconnect
[ "$status" -eq 0 ] && [ -z "$("$FLEET_CTL" --home "$a" reg get Fleet Conninfo)" ] &&
    [ ! -e "$a/Fleet.ledger" ] || fail "disconnect: $err"
ctl_a fleet push
expect_one_line_failure "接続していません" "push after disconnect"
echo "PASS"
