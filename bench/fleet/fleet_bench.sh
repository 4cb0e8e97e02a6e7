#!/bin/bash
# The fleet figures against a real PostgreSQL 15 server started here (root; see
# tests/fleet/fleet_lib.sh), each beside the local `kalvoctl report` on the same data:
# - bench_fleet_push: the first push of a 32 768-record history, one changed day after
#   connecting (and with the read of the folder);
# - `fleet report` against `report` on one machine's folder;
# - with --load MACHINES: MACHINES machines x 3 years through `kalvoctl fleet push` by 16
#   parallel pushers, the load rate, `fleet report year --by machine`, `fleet report month`
#   and the server's size per machine-year.
# Usage: bench/fleet/fleet_bench.sh [--build DIR] [--load MACHINES]
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build
load=0
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--load MACHINES]" >&2; exit 2 ;;
    esac
done
FLEET_CTL=$build/src/kalvoctl
source "$root/tests/fleet/fleet_lib.sh"
bench=$build/bench/bench_fleet_push
[ -x "$bench" ] || fail "$bench is not built"

fleet_server_start
"$FLEET_CTL" fleet init "$FLEET_ADMIN" >/dev/null || fail "init"
fleet_add_role pc_a
admin_sql "CREATE ROLE viewer LOGIN PASSWORD 'pw-viewer'; GRANT kalvora_reader TO viewer" >/dev/null
echo "$sock:5432:kalvora:viewer:pw-viewer" >>"$PGPASSFILE"
viewer=$(fleet_conninfo viewer)

home=$FLEET_WORK/a/
fleet_make_home "$home" 1 8191
echo 0123456789abcdef0123456789abcdef >"$FLEET_WORK/id-a"
export KALVORA_MACHINE_ID_FILE=$FLEET_WORK/id-a
"$FLEET_CTL" --home "$home" fleet connect "$(fleet_conninfo pc_a)" --name alpha >/dev/null ||
    fail "connect"
echo "records in the folder: $(local_rows "$home" | wc -l)"
KALVORA_BENCH_CONNINFO=$(fleet_conninfo pc_a) KALVORA_BENCH_HOME=$home "$bench" || fail "bench"

# Median wall time of a command in milliseconds, over N runs.
median_ms() {
    local n=$1
    shift
    python3 - "$n" "$@" <<'PY'
import subprocess, sys, time
n = int(sys.argv[1]); cmd = sys.argv[2:]; times = []
for _ in range(n):
    t = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - t) * 1000)
times.sort(); print(f"{times[len(times) // 2]:.1f}")
PY
}
"$FLEET_CTL" --home "$home" fleet push >/dev/null || fail "push"
printf '%-58s %10s\n' "one folder (32 768 records), median of 21 runs" "ms"
printf '%-58s %10s\n' "kalvoctl fleet push, nothing changed (whole command)" \
    "$(median_ms 21 "$FLEET_CTL" --home "$home" fleet push)"
printf '%-58s %10s\n' "kalvoctl report year (local file)" \
    "$(median_ms 21 "$FLEET_CTL" --home "$home" report year --year 2000 --file Personal/Taro/Kalvo.KVD)"
printf '%-58s %10s\n' "kalvoctl fleet report year --machine --user (server)" \
    "$(median_ms 21 "$FLEET_CTL" fleet report year --year 2000 --machine alpha --user Taro --conninfo "$viewer")"
printf '%-58s %10s\n' "kalvoctl report month (local file)" \
    "$(median_ms 21 "$FLEET_CTL" --home "$home" report month --month 2000-06 --file Personal/Taro/Kalvo.KVD)"
printf '%-58s %10s\n' "kalvoctl fleet report month --machine --user (server)" \
    "$(median_ms 21 "$FLEET_CTL" fleet report month --month 2000-06 --machine alpha --user Taro --conninfo "$viewer")"
[ "$load" -gt 0 ] || exit 0

# --- the load: one personal unit of 3 years per machine, pushed by 16 pushers at once.
admin_sql "DELETE FROM kalvora.machines" >/dev/null
python3 - "$FLEET_WORK/fleet" "$load" <<'PY'
import datetime, os, random, shutil, struct, sys
top, machines = sys.argv[1], int(sys.argv[2])
rng = random.Random(5)
days = [datetime.date(2022, 1, 1) + datetime.timedelta(d) for d in range(3 * 365)]
for m in range(machines):
    folder = os.path.join(top, f"m{m:04d}", "Personal", "Taro")
    os.makedirs(folder)
    out = bytearray()
    for d in days:
        hours = [rng.choice((0, 0, 0, rng.randint(1, 3600))) for _ in range(24)]
        out += struct.pack("<ih24h6i", sum(hours), rng.randint(0, 5), *hours, d.year, d.month,
                           d.day, 9, 0, 0)
    open(os.path.join(folder, "Kalvo.KVD"), "wb").write(out)
    open(os.path.join(top, f"m{m:04d}", "id"), "w").write(f"{m:032x}\n")
PY
for ((m = 0; m < load; m++)); do
    dir=$FLEET_WORK/fleet/$(printf 'm%04d' $m)
    cp "$fleet_here/../data/users_two.sys" "$dir/Users.sys"
    "$FLEET_CTL" --home "$dir" reg set 'Personal\Taro\System' Time 1 >/dev/null || fail "store $m"
done
export -f fleet_conninfo
export FLEET_CTL sock
connect_one() {
    KALVORA_MACHINE_ID_FILE=$1/id "$FLEET_CTL" --home "$1" fleet connect \
        "$(fleet_conninfo pc_a)" --name "${1##*/}" >/dev/null
}
push_one() {
    KALVORA_MACHINE_ID_FILE=$1/id "$FLEET_CTL" --home "$1" fleet push --quiet
}
export -f connect_one push_one
ls -d "$FLEET_WORK"/fleet/m* | xargs -P 16 -I{} bash -c 'connect_one {}' || fail "connects"
start=$(date +%s.%N)
ls -d "$FLEET_WORK"/fleet/m* | xargs -P 16 -I{} bash -c 'push_one {}' || fail "pushes"
end=$(date +%s.%N)
rows=$(admin_sql "SELECT count(*) FROM kalvora.days")
admin_sql "VACUUM ANALYZE kalvora.days" >/dev/null
bytes=$(admin_sql "SELECT sum(pg_total_relation_size(inhrelid)) FROM pg_inherits WHERE inhparent = 'kalvora.days'::regclass")
python3 -c "print(f'load: {$rows} rows from $load machines in {$end - $start:.1f} s by 16 pushers: {$rows / ($end - $start):.0f} rows/s')"
python3 -c "print(f'server size: {$bytes / ($load * 3) / 1024:.0f} KiB per machine-year ({$bytes / 1048576:.0f} MiB in all)')"
printf '%-58s %10s\n' "kalvoctl fleet report year --by machine ($load machines)" \
    "$(median_ms 11 "$FLEET_CTL" fleet report year --year 2023 --by machine --conninfo "$viewer")"
printf '%-58s %10s\n' "kalvoctl fleet report month ($load machines)" \
    "$(median_ms 11 "$FLEET_CTL" fleet report month --month 2023-06 --conninfo "$viewer")"
one=$(ls -d "$FLEET_WORK"/fleet/m* | head -1)
printf '%-58s %10s\n' "kalvoctl report year (one machine's local file)" \
    "$(median_ms 11 "$FLEET_CTL" --home "$one" report year --year 2023 --file Personal/Taro/Kalvo.KVD)"
