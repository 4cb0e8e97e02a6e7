#!/usr/bin/env bash
# Runs each libFuzzer target for SECONDS (default 30) and fails when one finds a crash or a
# broken property.
#   fuzz/run.sh [SECONDS] [TARGET...]    targets default to all of them
# The targets come from the build folder in $KALVORA_FUZZ_BUILD (default build-fuzz beside
# fuzz/). Seeds are fuzz/seeds/<target> and the matching files of tests/data; what a run
# learns stays in <build>/fuzz-corpus/<target>, findings go to <build>/fuzz-findings/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KALVORA_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-30}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(ini_reader day_records user_records code_text format_duration value_text
    registry_records old_files pair_list backup_date dde_request sound_protocol event_strings
    undo_marker fleet_ledger)
fi
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: $0 [SECONDS] [TARGET...]" >&2
  exit 2
fi

shopt -s nullglob
findings=$build/fuzz-findings
mkdir -p "$findings"
passed=0
failed=0
total_execs=0
for target in "${targets[@]}"; do
  program=$build/fuzz/$target
  if [ ! -x "$program" ]; then
    echo "fuzz: $target is not built ($program)" >&2
    failed=$((failed + 1))
    continue
  fi
  corpus=$build/fuzz-corpus/$target
  seeds=$build/fuzz-seeds/$target
  mkdir -p "$corpus"
  rm -rf "$seeds"
  mkdir -p "$seeds"
  # The files of tests/data the target starts from, besides its own seeds.
  case "$target" in
    ini_reader) data=("$root"/tests/data/*.ini) ;;
    day_records) data=("$root"/tests/data/*.KVD) ;;
    user_records | code_text) data=("$root"/tests/data/*.sys) ;;
    *) data=() ;;
  esac
  own=("$root/fuzz/seeds/$target"/*)
  for f in "${own[@]}" "${data[@]}"; do
    cp "$f" "$seeds"/
  done
  log=$findings/$target.log
  # New inputs go to the first folder only; the seeds are read, never written.
  status=0
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  execs=${execs:-0}
  total_execs=$((total_execs + execs))
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "fuzz: $target ok, $execs runs in ${seconds}s"
  else
    failed=$((failed + 1))
    echo "fuzz: $target FAILED (status $status) after $execs runs; log $log"
    grep -E 'property broken|ERROR:|SUMMARY:|runtime error|Test unit written' "$log" | head -n 20 || true
  fi
done
echo "fuzz: $total_execs runs in all"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
