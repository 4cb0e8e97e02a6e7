#!/usr/bin/env bash
# Kills the real recorder with SIGKILL at random moments and checks, after every kill, that
# nothing stored is damaged and that at most the last tick is missing from the record files.
#   tests/stress/crash_loop.sh [N] [--kalvo PATH] [--kalvoctl PATH] [--keep]
# N kills (default 30). KALVORA_STRESS_SEED makes the moments repeatable. The program folder
# is removed at the end unless a check failed or --keep is given.
#
# The user measures as a member of the public unit, so every counted second writes three
# settings sections (PublicSystem, the personal and the unit record) in one transaction, then
# the personal and the unit record file. What is checked after each kill:
# - every record file is whole 78-byte records, each with Time equal to its hour cells;
# - PRAGMA integrity_check of Registry.db is ok;
# - the three sections moved by the same seconds since the last kill, and the last instant
#   of the personal and the unit record moved with their Time, from the start instant the
#   journal reports, by at most the one second of rounding between the wall clock and the
#   tick; a section written half by one tick and half by another breaks one of these;
# - the settings are never behind a record file: a kill between the commit and the record
#   writes leaves them ahead by that tick's increment, which is 1, or 2 when the 500 ms timer
#   crosses a monotonic second late; so each kill may add 0..2 to Time minus the hour cells,
#   and the unit file (written last) loses the same as the personal one whenever that loses;
# - StartingTimes - EndingTimes is the number of kills, Completed is False, and the next
#   start reports the abnormal end. (The kill comes after the start is counted.)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
kills=30
kalvo=$root/build/src/kalvo
kalvoctl=$root/build/src/kalvoctl
keep=false
while [ $# -gt 0 ]; do
  case "$1" in
    --kalvo) kalvo=$2; shift 2 ;;
    --kalvoctl) kalvoctl=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    [0-9]*) kills=$1; shift ;;
    *) echo "usage: $0 [N] [--kalvo PATH] [--kalvoctl PATH] [--keep]" >&2; exit 2 ;;
  esac
done
for program in "$kalvo" "$kalvoctl"; do
  [ -x "$program" ] || { echo "crash loop: $program is not built" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "crash loop: sqlite3 is missing" >&2; exit 2; }

seed=${KALVORA_STRESS_SEED:-$$}
RANDOM=$seed
home=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-crash.XXXXXX")/
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-crash-check.XXXXXX")
failmark=$scratch.failed
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
  if [ -e "$failmark" ] || $keep; then
    rm -f "$failmark"
    echo "crash loop: program folder kept: $home (seed $seed)"
  else
    rm -rf "$home"
  fi
}
trap cleanup EXIT
# A check that fails inside $(...) ends the whole loop, not only its subshell.
trap 'exit 1' USR1

# The recorder headless, UTC so the stored instants convert without daylight saving.
export KALVORA_HOME=$home QT_QPA_PLATFORM=offscreen TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
user=$(id -un)
personal="Personal\\$user\\System"
unit='Public\System'
personal_file=$home/Personal/$user/Kalvo.KVD
unit_file=$home/Public/Kalvo.KVD
down_line='前回、あなた又は他のユーザーの使用時にｼｽﾃﾑﾀﾞｳﾝ(異常終了)しています。'

fail() {
  echo "crash loop: FAILED after $done_kills kills: $*" >&2
  touch "$failmark"
  kill -USR1 $$
  exit 1
}

now_ms() { date +%s%3N; }

# Starts the recorder with its journal in $1; waits until the journal holds $2.
start() {
  # Emptied here: the child's own redirection may come after the first look at the journal.
  : >"$1"
  "$kalvo" >"$1" 2>"$1.err" &
  pid=$!
  local waited=0
  until grep -qF "$2" "$1"; do
    kill -0 "$pid" 2>/dev/null || fail "kalvo ended during start: $(tail -n 5 "$1" "$1.err")"
    [ $waited -lt 600 ] || fail "no '$2' in the journal within 30 s"
    sleep 0.05
    waited=$((waited + 1))
  done
}

# Reads the stored data from copies, so the next start finds the files exactly as the kill
# left them and recovers the database itself.
declare -A reg
snapshot() {
  rm -rf "${scratch:?}"/*
  local f
  for f in "$home"Registry.db "$home"Registry.db-wal; do
    [ -f "$f" ] && cp "$f" "$scratch"/
  done
  local check
  check=$(sqlite3 "$scratch/Registry.db" 'PRAGMA integrity_check' 2>&1) || true
  [ "$check" = ok ] || fail "integrity_check of Registry.db: $check"
  reg=()
  local section key value
  while IFS=$'\t' read -r section key value; do
    reg["$section|$key"]=$value
  done < <(sqlite3 -separator $'\t' "$scratch/Registry.db" \
    "select section, key, value from registry where section in ('PublicSystem', '$unit')
     or (section like 'Personal%' and key in ('Time', 'StartingTimes', 'EndingTimes',
     'Completed') or key like 'Last%')")
}

value() {
  local v=${reg["$1|$2"]-}
  [ -n "$v" ] || fail "no value [$1] $2"
  echo "$v"
}

# Seconds since the epoch of a record's last instant (UTC).
last_epoch() {
  date -u -d "$(value "$1" LastYear)-$(value "$1" LastMonth)-$(value "$1" LastDay) \
$(value "$1" LastHour):$(value "$1" LastMinute):$(value "$1" LastSecond)" +%s
}

# Sum of every hour cell of a record file; every file must be whole records whose Time is
# the sum of their cells.
hour_sum() {
  [ -f "$1" ] || { echo 0; return; }
  local csv
  csv=$("$kalvoctl" records "$1" 2>&1) || fail "kalvoctl records $1: $csv"
  awk -F, -v file="$1" 'NR > 1 {
      s = 0; for (i = 10; i <= 33; i++) s += $i
      if (s != $8) { print "record " $1 " of " file ": Time " $8 ", hour cells " s > "/dev/stderr"; bad = 1 }
      total += s
    } END { if (bad) exit 1; print total + 0 }' <<<"$csv" || fail "a record of $1 is not whole"
}

check_files() {
  local f size
  while IFS= read -r -d '' f; do
    size=$(stat -c %s "$f")
    [ $((size % 78)) -eq 0 ] || fail "$f is $size bytes, not whole 78-byte records"
  done < <(find "$home" -type f \( -name '*.KVD' -o -name '*.KV_' \) -print0)
}

done_kills=0
# First start: registers the user; a normal end. Then the user becomes a member of the
# public unit (AccessMode, byte 64 of its Users.sys record) and turns the start report on,
# whose status lines give the start instant.
start "$home/journal-first.txt" 'に新規エントリしました。'
sleep 1.5
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ $status -eq 0 ] || fail "the first run did not end normally on SIGTERM (status $status)"
printf '\001' | dd of="$home/Users.sys" bs=1 seek=64 conv=notrunc status=none
"$kalvoctl" --home "$home" reg set "$personal" MSG True >/dev/null

journal=$home/journal.txt
snapshot
prev_public=$(value PublicSystem Time)
prev_personal=$(value "$personal" Time)
prev_unit=0
prev_gap_personal=$((prev_personal - $(hour_sum "$personal_file")))
prev_gap_unit=0
((prev_gap_personal >= 0 && prev_gap_personal <= 2)) ||
  fail "after the normal end Time and the hour cells differ by $prev_gap_personal"
most_added=0
measured=0
total_gap=$prev_gap_personal

while [ $done_kills -lt "$kills" ]; do
  launched=$(now_ms)
  start "$journal" 'Kalvorin 起動しました'
  if [ $done_kills -gt 0 ]; then
    grep -qF "$down_line" "$journal" || fail "the start after a kill did not report the abnormal end"
  fi
  # The start instant as the status report gives it (the unit's last instant, just set).
  started=$(sed -n 's/^.* から計測を開始していて、\(.*\) が最終計測日付として記録されています。$/\1/p' \
    "$journal" | tail -n 1)
  [ -n "$started" ] || fail "no start instant in the journal"
  start_epoch=$(date -u -d "${started//\//-}" +%s)

  # A random moment 1..4 s after the launch.
  target=$((launched + 1000 + RANDOM % 3001))
  wait_ms=$((target - $(now_ms)))
  [ $wait_ms -gt 0 ] && sleep "$((wait_ms / 1000)).$(printf '%03d' $((wait_ms % 1000)))"
  kill -0 "$pid" 2>/dev/null || fail "kalvo ended by itself: $(tail -n 5 "$journal" "$journal.err")"
  kill -KILL "$pid"
  status=0
  wait "$pid" 2>/dev/null || status=$? # without the shell's "Killed" line
  pid=
  [ $status -eq 137 ] || fail "kalvo did not die of the kill (status $status)"
  done_kills=$((done_kills + 1))

  check_files
  snapshot
  for section in PublicSystem "$personal" "$unit"; do
    [ "$(value "$section" Completed)" = False ] || fail "[$section] Completed is not False"
  done
  for section in "$personal" "$unit"; do
    runs=$(($(value "$section" StartingTimes) - $(value "$section" EndingTimes)))
    [ $runs -eq $done_kills ] || fail "[$section] StartingTimes - EndingTimes = $runs, kills $done_kills"
  done
  runs=$(($(value PublicSystem StartingTimes) - $(value PublicSystem EndingTimes)))
  [ $runs -eq $done_kills ] || fail "[PublicSystem] StartingTimes - EndingTimes = $runs"

  public=$(value PublicSystem Time)
  own=$(value "$personal" Time)
  shared=$(value "$unit" Time)
  added=$((own - prev_personal))
  ((public - prev_public == added && shared - prev_unit == added)) ||
    fail "one tick moved the sections apart: PublicSystem +$((public - prev_public)), personal +$added, unit +$((shared - prev_unit))"
  for section in "$personal" "$unit"; do
    moved=$(($(last_epoch "$section") - start_epoch))
    ((moved >= 0 && added - moved <= 1 && moved - added <= 1)) ||
      fail "[$section] last instant moved ${moved}s from the start, Time ${added}s"
  done
  ran_s=$(( ($(now_ms) - launched + 999) / 1000 ))
  ((added >= 0 && added <= ran_s)) || fail "Time grew by $added in a run of ${ran_s}s"

  gap_personal=$((own - $(hour_sum "$personal_file")))
  gap_unit=$((shared - $(hour_sum "$unit_file")))
  for pair in "personal $gap_personal $prev_gap_personal" "unit $gap_unit $prev_gap_unit"; do
    read -r which gap prev <<<"$pair"
    step=$((gap - prev))
    ((step >= 0 && step <= 2)) ||
      fail "the $which record file fell $step seconds behind its Time at this kill (now $gap)"
  done
  # The unit file is written after the personal one: it can be behind alone, never ahead.
  step_personal=$((gap_personal - prev_gap_personal))
  step_unit=$((gap_unit - prev_gap_unit))
  ((step_personal == 0 || step_unit == step_personal)) ||
    fail "the personal record file lost $step_personal s at this kill, the unit file $step_unit s"
  total_gap=$((total_gap + step_personal))
  [ $added -gt $most_added ] && most_added=$added
  measured=$((measured + added))
  prev_public=$public
  prev_personal=$own
  prev_unit=$shared
  prev_gap_personal=$gap_personal
  prev_gap_unit=$gap_unit
done

# A last run that ends normally closes the books.
start "$journal" 'Kalvorin 起動しました'
sleep 1.2
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ $status -eq 0 ] || fail "the last run did not end normally on SIGTERM (status $status)"
check_files
snapshot
for section in PublicSystem "$personal" "$unit"; do
  [ "$(value "$section" Completed)" = True ] || fail "[$section] Completed is not True after the normal end"
done
runs=$(($(value "$personal" StartingTimes) - $(value "$personal" EndingTimes)))
[ $runs -eq "$kills" ] || fail "after the normal end StartingTimes - EndingTimes = $runs, kills $kills"
starts=$(value "$personal" StartingTimes)
ends=$(value "$personal" EndingTimes)
echo "crash loop: $kills kills, $starts starts, $ends normal ends, $measured s measured in the" \
  "killed runs (at most $most_added in one), record files behind Time by $total_gap s in all," \
  "seed $seed: ok"
