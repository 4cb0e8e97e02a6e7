# Sourced by the restore stress scripts: a program folder with data, and the state a restore
# or an undo is expected to leave, as text that two runs can compare.
# Needs $kalvoctl and $scratch (a private folder for copies of settings stores).
# shellcheck shell=bash disable=SC2154

# Users.sys and a record file of $3 days for each of the users $2 (comma separated) and for the
# public unit, below the folder $1; then their settings and $4 diary rows of each user.
make_world() {
  local home=$1 users=$2 days=$3 diaries=$4 user
  python3 - "$home" "$users" "$days" <<'PY' || return 1
import datetime, os, struct, sys
home, users, days = sys.argv[1], sys.argv[2].split(","), int(sys.argv[3])
def name(text):
    return b"".join(struct.pack("<h", c) for c in text.encode("ascii")).ljust(64, b"\0")
with open(os.path.join(home, "Users.sys"), "wb") as f:
    for user in users:
        f.write(name(user) + b"\0" + name("") + struct.pack("<hi", 0, 0) + b"\0" * 16)
start = datetime.date(1990, 1, 1)
def records(seed):
    out = bytearray()
    for d in range(days):
        day = start + datetime.timedelta(days=d)
        hours = [((d * 7 + h * 13 + seed) % 50) * 60 if 8 <= h < 22 else 0 for h in range(24)]
        out += struct.pack("<ih24h6i", sum(hours), 1 + d % 3, *hours, day.year, day.month,
                           day.day, 0, 0, 0)
    return bytes(out)
for i, user in enumerate(users):
    os.makedirs(os.path.join(home, "Personal", user), exist_ok=True)
    with open(os.path.join(home, "Personal", user, "Kalvo.KVD"), "wb") as f:
        f.write(records(i))
os.makedirs(os.path.join(home, "Public"), exist_ok=True)
with open(os.path.join(home, "Public", "Kalvo.KVD"), "wb") as f:
    f.write(records(len(users)))
PY
  "$kalvoctl" --home "$home" reg set PublicSystem Time 3600 >/dev/null || return 1
  for user in ${users//,/ }; do
    "$kalvoctl" --home "$home" reg set "Personal\\$user\\System" Time 1800 >/dev/null || return 1
    "$kalvoctl" --home "$home" reg set "Personal\\$user\\TimeMSG" 12:00 $'お昼です。\r\n休憩しましょう。' \
      >/dev/null || return 1
  done
  "$kalvoctl" --home "$home" reg set PiyoWords こんにちは やあ >/dev/null || return 1
  # Diary entries of two lines each; CR LF as the diary stores them.
  local names=
  for user in ${users//,/ }; do names+="${names:+, }('$user')"; done
  sqlite3 "$home/Registry.db" "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n
      WHERE i < $diaries - 1), u(name) AS (VALUES $names)
    INSERT INTO registry SELECT 'Personal\\' || u.name || '\\Diaries',
      printf('%04d/%02d/%02d', 1990 + i / 336, 1 + i / 28 % 12, 1 + i % 28),
      u.name || ' の日記、' || i || ' 日目。' || char(13, 10) || replace(hex(zeroblob(60)), '0', char(12354 + i % 80))
    FROM n, u" || return 1
}

# One more day at the end of a record file, different for each $2, so the tree changes too.
append_day() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
n = int(sys.argv[2])
hours = [0] * 24
hours[n % 24] = 1 + n % 3600
with open(sys.argv[1], "ab") as f:
    f.write(struct.pack("<ih24h6i", hours[n % 24], 1, *hours, 2100 + n // 336, 1 + n // 28 % 12,
                        1 + n % 28, 0, 0, 0))
PY
}

# The rows of a settings store, sorted; the diaries (many rows that no step here changes) as
# their count and digest. Read from a copy, so the folder stays exactly as it was.
settings_text() {
  local db=$1 copy=$scratch/settings-copy f
  rm -rf "$copy" && mkdir "$copy"
  for f in "$db" "$db-wal" "$db-journal"; do
    [ -f "$f" ] && cp "$f" "$copy/"
  done
  local rows="replace(section, '\\', '\\\\') || ' | ' || replace(key, '\\', '\\\\') || ' = ' ||
    replace(replace(replace(value, '\\', '\\\\'), char(13), '\\r'), char(10), '\\n')"
  local order='order by section collate binary, key collate binary'
  local diaries="section like '%\\Diaries'" out
  if ! out=$(sqlite3 -bail "$copy/${db##*/}" \
    "select $rows from registry where not $diaries $order;
     select 'diaries: ' || count(*) || ' rows, ' || substr(hex(sha3_query(
       'select section, key, value from registry where ${diaries//\'/\'\'} $order')), 1, 16)
     from registry where $diaries" 2>&1); then
    echo "settings unreadable: $out" | head -n 3
    return
  fi
  printf '%s\n' "$out"
}

# The folders and files below $1 that the find(1) tests after it select, each file with the
# start of its digest; one line each, sorted.
tree_text() {
  local home=$1
  shift
  (cd "$home" && {
    find . -mindepth 1 "$@" -type d -printf '%p/\n'
    find . -mindepth 1 "$@" -type f -print0 | xargs -0r sha256sum | awk '{ print $2, substr($1, 1, 16) }'
  } | LC_ALL=C sort)
}

# The state of the program folder $1: every file and folder below it except the backup, the
# undo copy, the settings store and the instance lock, then the settings rows.
state_text() {
  local home=${1%/}
  echo "files:"
  tree_text "$home" \( -path ./BackUp -o -path ./RestoreUndo \) -prune -o \
    ! -name 'Registry.db*' ! -name Kalvora.lock
  echo "settings:"
  settings_text "$home/Registry.db"
}

# Everything below $1 but the lock: every file, with every settings store as its rows. Two
# folders with the same text hold the same data down to the last marker.
full_text() {
  local home=${1%/} f
  tree_text "$home" ! -name Kalvora.lock ! -name 'Registry.db*'
  (cd "$home" && find . -name Registry.db -type f) | LC_ALL=C sort | while IFS= read -r f; do
    echo "$f:"
    settings_text "$home/$f" | sed 's/^/  /'
  done
}

digest() { sha256sum | cut -c1-16; }

# Keeps the state of the folder $1 (default $home) in $work/states/ under its digest, and prints
# the digest.
save_state() {
  local text d
  text=$(state_text "${1:-$home}")
  d=$(digest <<<"$text")
  printf '%s\n' "$text" >"$work/states/$d"
  echo "$d"
}
# What state $2 has otherwise than $1: "-" lines only in $1, "+" lines only in $2.
differs() {
  local lines
  lines=$(diff "$work/states/$1" "$work/states/$2" | grep '^[<>]' | sed 's/^</-/; s/^>/+/')
  echo "$(wc -l <<<"$lines") lines differ:"
  head -n 12 <<<"$lines" | sed 's/^/    /'
}
