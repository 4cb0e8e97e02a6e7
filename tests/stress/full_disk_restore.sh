#!/usr/bin/env bash
# A backup, a system restore and an undo on a small tmpfs that a filler file leaves just room
# enough to run out at a chosen step of each: the backup while it stages the record files, the
# restore while it copies the settings into its undo copy, the undo while it writes the
# settings store. Each must end with status 1 and a message, not a success; once the space is
# free again and a changing command has settled the folder, the state must be the one before
# the command or the one after it, exactly, and the undo must still bring back the state
# before the last completed restore (or the last undo's, which it swaps with).
#   tests/stress/full_disk_restore.sh [--kalvoctl PATH] [--keep]
# Needs root for the mount; exits 77 (skipped) without it or when tmpfs cannot be mounted.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
kalvoctl=$root/build/src/kalvoctl
keep=false
while [ $# -gt 0 ]; do
  case "$1" in
    --kalvoctl) kalvoctl=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    *) echo "usage: $0 [--kalvoctl PATH] [--keep]" >&2; exit 2 ;;
  esac
done
[ -x "$kalvoctl" ] || { echo "full disk: $kalvoctl is not built" >&2; exit 2; }
for tool in sqlite3 python3; do
  command -v $tool >/dev/null || { echo "full disk: $tool is missing" >&2; exit 2; }
done
[ "$(id -u)" -eq 0 ] || { echo "full disk: skipped, mounting a tmpfs needs root"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-full-disk.XXXXXX")
disk=$work/disk
scratch=$work/scratch
mkdir "$disk" "$scratch" "$work/states"
failmark=$work.failed
cleanup() {
  if mountpoint -q "$disk"; then umount "$disk" || umount -l "$disk"; fi
  if [ -e "$failmark" ] || $keep; then
    rm -f "$failmark"
    echo "full disk: work folder kept: $work (the tmpfs is unmounted)"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 1' USR1 TERM INT
if ! mount -t tmpfs -o size=12m,mode=0755 kalvora-full-disk "$disk" 2>"$work/mount.err"; then
  echo "full disk: skipped, tmpfs does not mount: $(cat "$work/mount.err")"
  exit 77
fi
home=$disk/home/
filler=$disk/filler
mkdir "$home"

export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
unset KALVORA_HOME
. "$root/tests/stress/restore_world.sh"

step="making the folder"
fail() {
  echo "full disk: FAILED at $step: $*" >&2
  touch "$failmark"
  kill -USR1 $$
  exit 1
}

ctl() {
  status=0
  "$kalvoctl" --home "$home" "$@" >"$work/out" 2>"$work/err" || status=$?
}
said() { tr '\n' ' ' <"$work/err"; tr '\n' ' ' <"$work/out"; }
must() {
  ctl "$@"
  [ $status -eq 0 ] || fail "kalvoctl $*: $(said)"
}

# The state of the program folder, kept by its digest for the report of a difference.

pages() { echo $((($1 + 4095) / 4096 * 4096)); }
free_bytes() { echo $(($(stat -f -c '%a' "$disk") * $(stat -f -c '%S' "$disk"))); }
# Leaves $1 bytes free.
fill_to() {
  local size=$(($(free_bytes) - $1)) left
  [ $size -gt 0 ] || fail "only $(free_bytes) bytes free, $1 wanted"
  fallocate -l $size "$filler" || fail "fallocate -l $size"
  left=$(free_bytes)
  if [ $((left - $1)) -ge 8192 ] || [ $((left - $1)) -le -8192 ]; then
    fail "the filler left $left bytes, not $1"
  fi
}
# The bytes of a settings store's pages, free ones included: what a copy of it takes.
store_bytes() {
  local copy=$scratch/size
  rm -rf "$copy" && mkdir "$copy"
  cp "$1" "$copy/db"
  if [ -f "$1-wal" ]; then cp "$1-wal" "$copy/db-wal"; fi
  sqlite3 "$copy/db" 'select page_count * page_size from pragma_page_count, pragma_page_size'
}

# Room for what comes before the filled step: small files, the store's shared memory, the
# rounding to pages.
margin=$((48 * 1024))
restored_line='　復元は完了しました。'
undone_line='最後の復元の前の状態に戻しました。'
backed_up_line='バックアップしました。'

# Model: the state S and the state U the undo brings back (none without one).
S=
U=none

# kalvoctl "$@" on a disk filled to $1 bytes free: it must fail with a message; then, with the
# space back and the folder settled by a reg set, the state is S or $2 (the state after the
# command), exactly. Sets $outcome.
full_run() {
  local want=$1 new=$2 ran said_now now
  shift 2
  fill_to "$want"
  ctl "$@"
  ran=$status
  said_now=$(said)
  rm -f "$filler"
  [ $ran -eq 1 ] || fail "kalvoctl $* with $want bytes free ended with status $ran: $said_now"
  grep -q '^kalvoctl: ' "$work/err" || fail "kalvoctl $* failed without a message: $said_now"
  ! grep -qF -e "$restored_line" -e "$undone_line" -e "$backed_up_line" "$work/out" ||
    fail "kalvoctl $* failed but said it was done: $said_now"
  echo "full disk: $step: $((want / 1024)) KiB free, status 1: $said_now"
  must reg set PiyoWords stress 1
  now=$(save_state)
  if [ "$now" = "$S" ]; then
    outcome=old
  elif [ "$now" = "$new" ]; then
    outcome=new
  else
    fail "with the space back and settled, the state is neither the old nor the new one:" \
      "against the old:" "$(differs "$S" "$now")" "against the new:" "$(differs "$new" "$now")"
  fi
  echo "full disk: $step: settled, the $outcome state"
}

# The undo, with room: U exactly, or, when $1 says a failure may have cost the undo copy, a
# refusal that changes nothing.
undo_back() {
  local may_refuse=$1 now
  ctl restore --undo --yes
  now=$(save_state)
  if [ $status -eq 0 ]; then
    [ "$U" != none ] || fail "the undo succeeded without a restore to undo: $(said)"
    grep -qF "$undone_line" "$work/out" || fail "the undo said: $(said)"
    [ "$now" = "$U" ] ||
      fail "the undo did not bring back the state before the last restore (it said: $(said)):" \
        "$(differs "$U" "$now")"
    echo "full disk: $step: the undo brought back the state before the last restore"
    U=$S
    S=$now
  elif [ $status -eq 1 ] && { [ "$U" = none ] || $may_refuse; }; then
    [ "$now" = "$S" ] || fail "a refused undo changed the state: $(said) $(differs "$S" "$now")"
    echo "full disk: $step: the undo refused: $(said)"
    U=none
  else
    fail "the undo ended with status $status: $(said)"
  fi
}

restore() {
  must restore --yes
  U=$S
  S=$(save_state)
}

# The state after the command "$@", from a run on a copy of the folder in its place (the
# settings name the folder); the folder waits outside the small disk meanwhile.
state_after() {
  local kept=$work/kept
  mv "${home%/}" "$kept"
  cp -a "$kept" "${home%/}"
  "$kalvoctl" --home "$home" "$@" >/dev/null 2>&1 || fail "kalvoctl $* on a copy failed"
  save_state
  rm -rf "${home%/}"
  mv "$kept" "${home%/}"
}

# The diaries go and the store shrinks: a small state, with a small undo copy.
shrink() {
  for user in taro hanako; do
    ctl reg delete "Personal\\$user\\Diaries"
    [ $status -eq 0 ] || grep -qF 'セクションがありません' "$work/err" || fail "reg delete: $(said)"
    truncate -s $((10 * 78)) "$home/Personal/$user/Kalvo.KVD"
  done
  sqlite3 "$home/Registry.db" VACUUM
  S=$(save_state)
}

make_world "$home" taro,hanako 1000 1500 || fail "could not make the program folder"
must reg set PiyoWords stress 1
must backup
shrink
restore
must reg set PiyoWords counter 1
append_day "$home/Personal/taro/Kalvo.KVD" 1
S=$(save_state)

# The settings copied into the undo copy, after the record files are staged. The undo copy
# there is of the small state, so even where it goes first, the space it frees does not make
# room for the new one.
step="restore, copying the settings into the undo copy"
staged=0
for f in "$home"BackUp/*.PL "$home"BackUp/Public.PC "$home"BackUp/Users.sys; do
  staged=$((staged + $(pages "$(stat -c %s "$f")")))
done
settings=$(store_bytes "$home/Registry.db")
[ "$settings" -gt $((2 * (staged + margin))) ] ||
  fail "the store ($settings bytes) is too small beside the staged files ($staged)"
after=$(state_after restore --yes)
full_run $((margin + staged + settings / 2)) "$after" restore --yes
if [ $outcome = new ]; then
  U=$S
  S=$after
fi
# Where the old state stands the restore may have spent the undo copy: a refusal is allowed.
if [ $outcome = old ]; then undo_back true; else undo_back false; fi

# The record files the backup stages first: the public one runs out half-way.
step="backup, staging the record files"
set_before=$(tree_text "$home/BackUp")
public=$(stat -c %s "$home/Public/Kalvo.KVD")
# (The backup makes the running user's folder, as the recorder's start does: its new state.)
full_run $((margin + public / 2)) "$(state_after backup)" backup
S=$(save_state)
[ "$(tree_text "$home/BackUp")" = "$set_before" ] || fail "the failed backup changed BackUp/"
undo_back false
undo_back false

# The settings written after the swap: the undo's copy of the small state now takes little, the
# rows it writes back a lot.
step="undo, writing the settings store"
[ "$U" != none ] || restore
shrink
current=$(store_bytes "$home/Registry.db")
saved=$(store_bytes "$home/RestoreUndo/Registry.db")
[ "$saved" -gt $((2 * (current + margin))) ] ||
  fail "the undo copy's store ($saved bytes) is too small beside the current one ($current)"
full_run $((margin + 2 * current + saved / 2)) "$U" restore --undo --yes
if [ $outcome = new ]; then
  now=$U
  U=$S
  S=$now
fi
undo_back false
echo "full disk: a backup, a restore and an undo each ran out of space and left the old state" \
  "or the new one: ok"
