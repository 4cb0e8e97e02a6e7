# Shared by the fleet tests: a private PostgreSQL 15 server on a Unix socket only, run by an
# unprivileged account made here, and program folders with day records. Source it, then call
# fleet_server_start; everything is removed on exit.
#   FLEET_CTL      kalvoctl
#   FLEET_WORK     the temporary folder
#   FLEET_ADMIN    the administrator's CONNINFO (trusted on the socket)
#   fleet_conninfo ROLE   a machine role's CONNINFO (its password is in PGPASSFILE)
set -u

fleet_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FLEET_CTL=$(realpath "${FLEET_CTL:?}")
pg_bin=/usr/lib/postgresql/15/bin

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: needs root to make the server's account"
    exit 77
fi
for tool in useradd userdel setpriv psql "$pg_bin/initdb" "$pg_bin/pg_ctl" python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed (scripts/dev.sh installs it)"; exit 1; }
done

FLEET_WORK=$(mktemp -d /tmp/kvfleet.XXXXXX)
chmod 755 "$FLEET_WORK"
pg_user=kvpg$$
pg_made=
pg_running=
fleet_cleanup() {
    [ -n "$pg_running" ] && as_pg "$pg_bin/pg_ctl" -D "$FLEET_WORK/data" -m immediate stop >/dev/null 2>&1
    [ -n "$pg_made" ] && userdel "$pg_user" >/dev/null 2>&1
    if [ "${FLEET_KEEP:-}" = 1 ]; then echo "kept $FLEET_WORK"; else rm -rf "$FLEET_WORK"; fi
}
trap fleet_cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -f "$FLEET_WORK/server.log" ] && tail -20 "$FLEET_WORK/server.log"
    exit 1
}

as_pg() {
    setpriv --reuid "$pg_user" --regid "$(id -g "$pg_user")" --init-groups env -i \
        PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}

sock=$FLEET_WORK/sock
FLEET_ADMIN="host=$sock dbname=kalvora user=kvadmin"
export PGPASSFILE=$FLEET_WORK/pgpass
: >"$PGPASSFILE"
chmod 600 "$PGPASSFILE"
export PGCONNECT_TIMEOUT=5

fleet_server_start() {
    useradd -r -M -d "$FLEET_WORK" -s /bin/sh "$pg_user" || fail "useradd $pg_user failed"
    pg_made=1
    mkdir "$sock" "$FLEET_WORK/data"
    chown "$pg_user" "$sock" "$FLEET_WORK/data"
    chmod 700 "$FLEET_WORK/data"
    as_pg "$pg_bin/initdb" -D "$FLEET_WORK/data" -U kvadmin -E UTF8 --locale=C.UTF-8 \
        >"$FLEET_WORK/initdb.log" 2>&1 || { cat "$FLEET_WORK/initdb.log"; fail "initdb failed"; }
    printf 'local all kvadmin trust\nlocal all all scram-sha-256\n' >"$FLEET_WORK/data/pg_hba.conf"
    fleet_server_up
    psql "host=$sock dbname=postgres user=kvadmin" -qX -c "CREATE DATABASE kalvora" >/dev/null ||
        fail "createdb failed"
}

fleet_server_up() {
    touch "$FLEET_WORK/server.log"
    chown "$pg_user" "$FLEET_WORK/server.log"
    as_pg "$pg_bin/pg_ctl" -D "$FLEET_WORK/data" -l "$FLEET_WORK/server.log" -w \
        -o "-c listen_addresses='' -c unix_socket_directories=$sock -c fsync=off" start \
        >/dev/null || fail "pg_ctl start failed"
    pg_running=1
}

fleet_server_down() {
    as_pg "$pg_bin/pg_ctl" -D "$FLEET_WORK/data" -m "${1:-fast}" -w stop >/dev/null ||
        fail "pg_ctl stop failed"
    pg_running=
}

# The administrator's query, rows as text separated by "|".
admin_sql() {
    psql "$FLEET_ADMIN" -qAtX -v ON_ERROR_STOP=1 -c "$1"
}

# A machine's login role, in the README's two lines, and its password in PGPASSFILE.
fleet_add_role() {
    admin_sql "CREATE ROLE $1 LOGIN PASSWORD 'pw-$1'" >/dev/null &&
        admin_sql "GRANT kalvora_writer TO $1" >/dev/null || fail "role $1"
    echo "$sock:5432:kalvora:$1:pw-$1" >>"$PGPASSFILE"
}

fleet_conninfo() {
    echo "host=$sock dbname=kalvora user=$1"
}

# A program folder with two users (one personal, one in a group), the group and the public
# unit, each with a day record file of random days, and per-user totals in Registry.db.
#   fleet_make_home DIR SEED [DAYS]
fleet_make_home() {
    local home=$1
    mkdir -p "$home"
    cp "$fleet_here/../data/users_two.sys" "$home/Users.sys"
    python3 "$fleet_here/fleet_rows.py" make "$home" "$2" ${3:-} || fail "fixture $home"
    "$FLEET_CTL" --home "$home" reg set 'Personal\Taro\System' StartingTimes 12 >/dev/null &&
        "$FLEET_CTL" --home "$home" reg set 'Personal\Taro\System' EndingTimes 9 >/dev/null &&
        "$FLEET_CTL" --home "$home" reg set 'Personal\Taro\System' Time 86400 >/dev/null ||
        fail "settings of $home"
}

# The rows of a program folder and of a machine on the server, one per line, sorted alike.
local_rows() {
    python3 "$fleet_here/fleet_rows.py" rows "$1" | LC_ALL=C sort
}
server_rows() {
    admin_sql "SELECT concat_ws(',', d.unit_kind, d.unit_name, d.user_name, d.year, d.month,
        d.day, d.seq, d.seconds, d.starts, d.h00, d.h01, d.h02, d.h03, d.h04, d.h05, d.h06,
        d.h07, d.h08, d.h09, d.h10, d.h11, d.h12, d.h13, d.h14, d.h15, d.h16, d.h17, d.h18,
        d.h19, d.h20, d.h21, d.h22, d.h23) FROM kalvora.days d JOIN kalvora.machines m
        USING (machine_id) WHERE m.name = '$1'" | LC_ALL=C sort
}

# Fails unless the machine's rows on the server are exactly the folder's.
expect_converged() {
    local home=$1 machine=$2
    diff <(local_rows "$home") <(server_rows "$machine") >"$FLEET_WORK/diff" ||
        { head -20 "$FLEET_WORK/diff"; fail "server rows of $machine differ from $home ${3:-}"; }
}

# Exit status, stdout and stderr of kalvoctl in $status, $out, $err.
run_ctl() {
    out=$("$FLEET_CTL" "$@" 2>"$FLEET_WORK/stderr")
    status=$?
    err=$(cat "$FLEET_WORK/stderr")
}

# Fails unless the last run_ctl exited 1 with exactly one line on stderr matching $1.
expect_one_line_failure() {
    [ "$status" -eq 1 ] || fail "${2:-} exit $status (want 1): $err"
    [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "${2:-} not one line: $err"
    case "$err" in *$1*) ;; *) fail "${2:-} message '$err' lacks '$1'" ;; esac
}

# A fingerprint of everything local in a program folder: files and settings.
local_state() {
    (cd "$1" && find . -type f ! -name '*-wal' ! -name '*-shm' ! -name 'Kalvora.lock' -print0 |
        LC_ALL=C sort -z | xargs -0 sha256sum | grep -v ' ./Registry.db$'
     sqlite3 "$1/Registry.db" "SELECT section, key, value FROM registry ORDER BY 1, 2" | sha256sum)
}
