#!/usr/bin/env bash
# The bash completion of kalvoctl, driven as bash drives it: COMP_WORDS and COMP_CWORD set, the
# function called, COMPREPLY read. Section and key names come from a real store.
#   bash_completion_test.sh COMPLETION_SCRIPT KALVOCTL
set -o pipefail

script=$1
kalvoctl=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
type -P sqlite3 >/dev/null || { echo "FAIL: sqlite3 is missing (scripts/dev.sh installs it)"; exit 1; }

# shellcheck source=/dev/null
source "$script"
home=$work/home/
mkdir -p "$home/Public" "$home/Personal/taro"
"$kalvoctl" --home "$home" reg set PublicSystem Completed True || exit 1
"$kalvoctl" --home "$home" reg set 'Personal\taro\System' Time 5 || exit 1
"$kalvoctl" --home "$home" reg set 'Personal\taro\System' TimeMSG x || exit 1
: >"$home/Public/Kalvo.KVD"

failures=0
# expect "WANTED REPLIES" WORD...: the last word is the one being completed.
expect() {
  local wanted=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _kalvoctl 2>"$work/stderr"
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$wanted" ] || [ -s "$work/stderr" ]; then
    echo "FAIL: $* -> [$got], wanted [$wanted] $(cat "$work/stderr")"
    failures=$((failures + 1))
  fi
}

k=$kalvoctl
expect "records reg report reorg recompute restore" "$k" re
expect "--home --help" "$k" --h
expect "--version" "$k" --v
expect "autostart" "$k" --home "$home" aut
expect "on off status --help" "$k" autostart ""
expect "--month" "$k" report month --mo
expect "--date --file --format" "$k" report day --
expect "text csv json" "$k" report day --format ""
expect "text tsv json" "$k" reg list --format ""
expect "--date --file --kind --max --scale --out" "$k" graph day --
expect "bar line" "$k" graph year --kind ""
expect "reloadpublic" "$k" dde poke rel
expect "connect" "$k" fleet con
expect "--all --quiet" "$k" fleet push --
expect "machine user unit" "$k" fleet report year --by ""
expect "--month --machine" "$k" fleet report month --m
expect "--date --machine --user --conninfo --kind --max --scale --out" "$k" fleet graph day --
expect "--delete --dispose" "$k" reorg --d
# Sections from the store of the folder named on the line, quoted the way the word began.
expect "PublicSystem" "$k" --home "$home" reg get Pu
expect 'Personal\\taro\\System' "$k" --home "$home" reg list Pers
expect "'Personal\\taro\\System'" "$k" --home = "$home" reg get "'Pers" # bash splits at =
expect "PublicSystem" "$k" --home="$home" reg get Pu
expect "Time TimeMSG" "$k" --home "$home" reg get "'Personal\\taro\\System'" Ti
expect "TimeMSG" "$k" --home "$home" reg delete 'Personal\\taro\\System' TimeM
KALVORA_HOME=$home expect "PublicSystem" "$k" reg set Pub
# A relative FILE is in the program folder.
expect "Public/" "$k" --home "$home" records Pu
expect "Public/Kalvo.KVD" "$k" --home "$home" records Public/K

# Nothing to offer is quiet, and completing never creates or changes a store.
mkdir -p "$work/empty"
: >"$work/empty/Registry.db"
expect "" "$k" --home "$work/empty" reg get Pu
expect "" "$k" --home "$work/empty" reg get PublicSystem C
expect "" "$k" --home "$work/none" reg get Pu
[ -s "$work/empty/Registry.db" ] && { echo "FAIL: completion wrote the empty store"; failures=$((failures + 1)); }
[ -e "$work/none" ] && { echo "FAIL: completion created a program folder"; failures=$((failures + 1)); }

# Installed completions are found by the command's name.
complete -p kalvoctl | grep -q -- '-F _kalvoctl kalvoctl$' || { echo "FAIL: not registered"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "bash completion: every case completes as expected"
[ "$failures" -eq 0 ]
