#!/usr/bin/env bash
# Kills kalvoctl with SIGKILL at random moments of a system restore or of its undo, and checks
# after every kill that the folder holds the state before the command or the state after it,
# exactly, and that the undo still brings back the state before the last completed restore.
#   tests/stress/restore_undo_loop.sh [N] [--kalvoctl PATH] [--keep]
# N kills (default 30). KALVORA_STRESS_SEED makes the moments repeatable. The work folder is
# removed at the end unless a check failed or --keep is given.
#
# Model: the state S (every file below the program folder but BackUp/, RestoreUndo/ and the
# settings store, and every settings row) and the state U an undo brings back, if any. A
# restore makes (S, U) into (the backup, S); an undo into (U, S). Each command runs first
# uncut on a copy of the folder, which gives the state after it, then on the folder itself,
# killed at a random moment within the copy's running time. After the kill:
# - a settling command: either the command run again (it completes what was cut off, or runs
#   anew when nothing was), or another changing command, which only settles;
# - the state must then be (S, U) or (the new S, the new U), exactly;
# - `kalvoctl restore --undo --yes` must bring back U exactly, or, when a restore was killed
#   before it took effect and may have taken its undo copy along, refuse and change nothing.
# Between the commands a setting and a record file change, and now and then a new backup is
# taken, so no two states are alike.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
kills=30
kalvoctl=$root/build/src/kalvoctl
keep=false
while [ $# -gt 0 ]; do
  case "$1" in
    --kalvoctl) kalvoctl=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    [0-9]*) kills=$1; shift ;;
    *) echo "usage: $0 [N] [--kalvoctl PATH] [--keep]" >&2; exit 2 ;;
  esac
done
[ -x "$kalvoctl" ] || { echo "restore undo loop: $kalvoctl is not built" >&2; exit 2; }
for tool in sqlite3 python3; do
  command -v $tool >/dev/null || { echo "restore undo loop: $tool is missing" >&2; exit 2; }
done

seed=${KALVORA_STRESS_SEED:-$$}
RANDOM=$seed
work=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-restore.XXXXXX")
home=$work/home/
kept=$work/kept/
scratch=$work/scratch
mkdir "$home" "$scratch" "$work/states"
failmark=$work.failed
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -e "$failmark" ] || $keep; then
    rm -f "$failmark"
    echo "restore undo loop: work folder kept: $work (seed $seed)"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 1' USR1 TERM INT

export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
unset KALVORA_HOME
. "$root/tests/stress/restore_world.sh"

done_kills=0
cycle=0
fail() {
  echo "restore undo loop: FAILED in cycle $cycle after $done_kills kills (seed $seed): $*" >&2
  touch "$failmark"
  kill -USR1 $$
  exit 1
}

now_ms() { date +%s%3N; }

# kalvoctl on the folder $1; its output in $work/out and $work/err, its status in $status.
ctl() {
  status=0
  "$kalvoctl" --home "$1" "${@:2}" >"$work/out" 2>"$work/err" || status=$?
}
said() { tr '\n' ' ' <"$work/err"; tr '\n' ' ' <"$work/out"; }

# The state of folder $1, kept by its digest for the report of a difference.

declare -A count=()
tally() { count[$1]=$((${count[$1]:-0} + 1)); }

undo_args=(restore --undo --yes)
restore_args=(restore --yes)
restored_line='　復元は完了しました。'
undone_line='最後の復元の前の状態に戻しました。'

make_world "$home" taro,hanako,jiro 8000 10000 || fail "could not make the program folder"
# The value the settling command writes again; it is in every state.
ctl "$home" reg set PiyoWords stress 1
[ $status -eq 0 ] || fail "reg set: $(said)"
S=
U=none
# A restore killed before it took effect may have taken the undo copy with it: the undo may
# then refuse, which is a loss of the way back but never a change of the state.
copy_at_risk=false
started=$(now_ms)

while [ $done_kills -lt "$kills" ]; do
  cycle=$((cycle + 1))
  [ $cycle -le $((4 * kills + 20)) ] ||
    fail "only $done_kills kills in $cycle runs: the commands end before the kill (more data?)"

  # Now and then a new backup, the first time always; then the data changes, so the state
  # differs from the backup.
  if [ $cycle -eq 1 ] || [ $((RANDOM % 3)) -eq 0 ]; then
    ctl "$home" backup
    [ $status -eq 0 ] || fail "backup: $(said)"
    tally backups
  fi
  ctl "$home" reg set PiyoWords counter $cycle
  [ $status -eq 0 ] || fail "reg set: $(said)"
  append_day "$home/Personal/taro/Kalvo.KVD" $cycle
  S=$(save_state "$home")

  # Restore, undo, restore, and so on; an undo only when there is a state to go back to.
  op=restore
  args=("${restore_args[@]}")
  if [ $((cycle % 3)) -eq 2 ] && [ "$U" != none ]; then
    op=undo
    args=("${undo_args[@]}")
  fi

  # The command uncut on a copy in the folder's place (the settings name the folder): the
  # state after it, and how long it takes.
  mv "${home%/}" "${kept%/}"
  cp -a "${kept%/}" "${home%/}"
  began=$(now_ms)
  ctl "$home" "${args[@]}"
  took=$(($(now_ms) - began))
  [ $status -eq 0 ] || fail "the $op uncut failed: $(said)"
  S_new=$(save_state "$home")
  U_new=$S
  if [ $op = undo ] && [ "$S_new" != "$U" ]; then
    fail "the undo uncut did not bring back the state before the last restore:" \
      "$(differs "$U" "$S_new")"
  fi
  [ "$S_new" != "$S" ] || fail "the $op left the state as it was; the states must differ"
  rerun=false
  [ $((RANDOM % 3)) -eq 0 ] && rerun=true
  if $rerun; then full_after=$(full_text "$home" | digest); fi
  rm -rf "${home%/}"
  mv "${kept%/}" "${home%/}"

  # The same on the folder, killed at a random moment up to a tenth past its running time.
  delay=$(((RANDOM * 32768 + RANDOM) % (took + took / 10 + 1)))
  "$kalvoctl" --home "$home" "${args[@]}" >"$work/out" 2>"$work/err" &
  pid=$!
  sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  status=0
  wait "$pid" 2>/dev/null || status=$?
  pid=
  moment="the $op killed at $delay ms of $took"
  if [ $status -eq 0 ]; then
    tally "finished $op"
    now=$(save_state "$home")
    [ "$now" = "$S_new" ] ||
      fail "the $op that ran to its end left another state than uncut: $(differs "$S_new" "$now")"
    S=$S_new
    U=$U_new
  elif [ $status -eq 137 ]; then
    done_kills=$((done_kills + 1))
    tally "killed $op"
    if $rerun; then
      # Nothing was left to complete when the kill came after the end: then the command
      # runs anew.
      anew=false
      [ "$(full_text "$home" | digest)" = "$full_after" ] && anew=true
      ctl "$home" "${args[@]}"
      [ $status -eq 0 ] || fail "$moment; run again it failed: $(said)"
      now=$(save_state "$home")
      if $anew; then
        tally "reruns after the end"
        expect=$S_new
        [ $op = undo ] && expect=$S
        [ "$now" = "$expect" ] ||
          fail "$moment (after its end); run again it left another state than a second" \
            "$op: $(differs "$expect" "$now")"
        S=$expect
        U=$S_new
      else
        tally "reruns"
        grep -qF -e "$restored_line" -e "$undone_line" "$work/out" || tally "reruns that only completed"
        [ "$now" = "$S_new" ] ||
          fail "$moment; run again it left another state than the $op: $(differs "$S_new" "$now")"
        S=$S_new
        U=$U_new
      fi
      tally "new $op"
      moment="$moment, run again"
    else
      moment="$moment, settled by reg set"
      ctl "$home" reg set PiyoWords stress 1
      [ $status -eq 0 ] || fail "$moment; the settling reg set failed: $(said)"
      now=$(save_state "$home")
      if [ "$now" = "$S" ]; then
        tally "old $op"
        moment="$moment (the old state)"
        [ $op = restore ] && copy_at_risk=true
      elif [ "$now" = "$S_new" ]; then
        tally "new $op"
        moment="$moment (the new state)"
        S=$S_new
        U=$U_new
      else
        fail "$moment, the state is neither the old nor the new one:" \
          "against the old:" "$(differs "$S" "$now")" "against the new:" "$(differs "$S_new" "$now")"
      fi
    fi
  else
    fail "the $op ended with status $status before the kill: $(said)"
  fi

  # The undo brings back the state before the last completed restore, or refuses and
  # changes nothing.
  before=$S
  ctl "$home" "${undo_args[@]}"
  undo_status=$status
  said_now=$(said)
  now=$(save_state "$home")
  if [ $undo_status -eq 0 ]; then
    [ "$U" != none ] || fail "after $moment the undo succeeded without a restore to undo" \
      "(it said: $said_now): $(differs "$before" "$now")"
    grep -qF "$undone_line" "$work/out" || fail "after $moment the undo said: $said_now"
    [ "$now" = "$U" ] ||
      fail "after $moment the undo did not bring back the state before the last restore" \
        "(it said: $said_now): $(differs "$U" "$now")"
    tally "undos"
    S=$U
    U=$before
  elif [ $undo_status -eq 1 ]; then
    [ "$now" = "$before" ] || fail "after $moment a refused undo changed the state: $said_now" \
      "$(differs "$before" "$now")"
    ! grep -qF "$undone_line" "$work/out" || fail "a refused undo said it was done: $said_now"
    if [ "$U" = none ]; then
      tally "refusals without an undo copy"
    elif $copy_at_risk; then
      tally "refusals of a copy a kill broke"
      U=none
    else
      fail "after $moment the undo refused a whole undo copy: $said_now"
    fi
  else
    fail "after $moment the undo ended with status $undo_status: $said_now"
  fi
  copy_at_risk=false
done

c() { echo "${count[$1]:-0}"; }
echo "restore undo loop: $done_kills kills in $cycle runs ($(c 'killed restore') restores," \
  "$(c 'killed undo') undos; $(c 'finished restore') + $(c 'finished undo') ran to the end" \
  "before the kill); after the kill the old state $(c 'old restore') + $(c 'old undo')," \
  "the new $(c 'new restore') + $(c 'new undo') (restore + undo); settled by running the" \
  "command again $(($(c reruns) + $(c 'reruns after the end'))) times ($(c 'reruns that only completed')" \
  "only completed the cut-off one, $(c 'reruns after the end') ran anew after the end)," \
  "by reg set the other times; $(c undos) undos back, refused $(c 'refusals of a copy a kill broke')" \
  "times for a copy a kill broke and $(c 'refusals without an undo copy') without one;" \
  "$(c backups) backups; $(( ($(now_ms) - started) / 1000 )) s; seed $seed: ok"
