#!/bin/bash
# The idle cost of programs under a headless sway with swaybar's tray, the Wayland counterpart
# of the idle-cost script's icewm desktop: one unprivileged user (sway refuses root; run this as
# root), one session bus for swaybar and the programs, each program with a HOME of its own,
# then CPU per minute (utime+stime of the process and its reaped children), context switches per
# minute over every thread, and RSS at the end of a common window.
#
#   sway-idle.sh 'store_floor::/abs/idle_store_floor' 'kalvo::/abs/kalvo' ...
#
# A "label::" prefix names the row; "VAR=value" words before the program set its environment.
# A window titled "System Infomation" is closed through sway once it shows, as a user would.
# Environment: SETTLE (20 s), WINDOW (120 s), KEEP=1 keeps the work folder.
set -u
SETTLE=${SETTLE:-20}
WINDOW=${WINDOW:-120}
[ "$(id -u)" -eq 0 ] || { echo "run as root: it creates the user that runs sway" >&2; exit 2; }
[ $# -gt 0 ] || { sed -n '2,13s/^# \{0,1\}//p' "$0"; exit 2; }

work=$(mktemp -d /tmp/sway-idle.XXXXXX)
chmod 755 "$work"
user=swayidle$$
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    userdel "$user" 2>/dev/null
    [ "${KEEP:-0}" = 1 ] && echo "work folder: $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
useradd -M -U -d "$work/user" -s /bin/sh "$user" || exit 1
mkdir -p "$work/user" "$work/run"
chmod 700 "$work/run"
chown "$user:" "$work/user" "$work/run"
base=(PATH=/usr/bin:/bin USER="$user" LOGNAME="$user" LANG=C.UTF-8 XDG_CURRENT_DESKTOP=sway
    XDG_RUNTIME_DIR="$work/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus")
as_user=(setpriv --reuid="$user" --regid="$user" --init-groups -- env -i "${base[@]}" HOME="$work/user")
"${as_user[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/run/bus" \
    >"$work/dbus.log" 2>&1 &
pids+=($!)
sleep 0.5
printf 'output HEADLESS-1 resolution 1280x800\nxwayland disable\nbar {\n  tray_output *\n}\n' \
    >"$work/sway.conf"
chmod 644 "$work/sway.conf"
"${as_user[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!
pids+=($sway_pid)
for ((n = 0; n < 50; n++)); do
    ls "$work"/run/sway-ipc.*.sock >/dev/null 2>&1 && [ -S "$work/run/wayland-1" ] && break
    sleep 0.2
done
[ -S "$work/run/wayland-1" ] || { echo "sway did not start" >&2; tail "$work/sway.log" >&2; exit 1; }
session=(WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$(ls "$work"/run/sway-ipc.*.sock | head -n1)")
swaymsg_() { "${as_user[@]}" "${session[@]}" swaymsg "$@"; }

names=()
roots=()
for arg in "$@"; do
    name=${arg%%::*}
    cmd=${arg#*::}
    [ "$name" = "$arg" ] && name=$(basename "${arg%% *}")
    h="$work/home-$name"
    mkdir -p "$h/.config" "$h/.local/share" "$h/.cache"
    chown -R "$user:" "$h"
    # shellcheck disable=SC2086
    (cd "$h" && exec setpriv --reuid="$user" --regid="$user" --init-groups -- env -i "${base[@]}" \
        "${session[@]}" HOME="$h" XDG_CONFIG_HOME="$h/.config" XDG_DATA_HOME="$h/.local/share" \
        XDG_CACHE_HOME="$h/.cache" QT_QPA_PLATFORM=wayland $cmd) >"$work/$name.log" 2>&1 &
    names+=("$name")
    roots+=($!)
    pids+=($!)
    sleep 3
done
# A new user's recorder opens its system information at the start; a user closes it.
for ((n = 0; n < 20; n++)); do
    swaymsg_ -t get_tree 2>/dev/null | grep -q '"name": "System Infomation"' && {
        sleep 1
        swaymsg_ '[title="^System Infomation$"] kill' >/dev/null
        break
    }
    sleep 0.5
done
sleep "$SETTLE"

hz=$(getconf CLK_TCK)
# One line per process: "P pid cpu_ticks rss_kib", then "T pid tid ctxsw" per thread; a thread
# that ends inside the window takes its switches with it, so only threads seen at the end count.
snap() {
    local p stat k v t cs rss
    for p in "$@"; do
        read -r stat </proc/$p/stat || continue
        stat=${stat##*) }
        # shellcheck disable=SC2086
        set -- $stat
        rss=0
        while read -r k v _; do [ "$k" = Rss: ] && rss=$v; done </proc/$p/smaps_rollup
        echo "P $p $((${12} + ${13} + ${14} + ${15})) $rss"
        for t in /proc/$p/task/*; do
            cs=0
            while read -r k v; do
                case $k in voluntary_ctxt_switches: | nonvoluntary_ctxt_switches:) cs=$((cs + v)) ;; esac
            done <"$t/status"
            echo "T $p ${t##*/} $cs"
        done
    done
}
snap "${roots[@]}" "$sway_pid" >"$work/snap0"
t0=$(date +%s%N)
sleep "$WINDOW"
t1=$(date +%s%N)
snap "${roots[@]}" "$sway_pid" >"$work/snap1"
for i in "${!names[@]}"; do echo "${roots[i]} ${names[i]}"; done >"$work/names"
echo "$sway_pid [sway]" >>"$work/names"
awk -v hz="$hz" -v ms=$(((t1 - t0) / 1000000)) -v s0="$work/snap0" -v s1="$work/snap1" \
    -v nf="$work/names" 'BEGIN {
    while ((getline l < s0) > 0) { split(l, f, " "); if (f[1] == "P") c0[f[2]] = f[3]; else t0[f[2] " " f[3]] = f[4] }
    while ((getline l < s1) > 0) {
        split(l, f, " ")
        if (f[1] == "P") { c1[f[2]] = f[3]; rss[f[2]] = f[4] }
        else cs[f[2]] += f[4] - ((f[2] " " f[3]) in t0 ? t0[f[2] " " f[3]] : 0)
    }
    m = 60000 / ms
    printf "%-24s %10s %10s %8s\n", "name", "CPUms/min", "ctxsw/min", "RSS_MiB"
    while ((getline l < nf) > 0) {
        split(l, f, " "); p = f[1]
        printf "%-24s %10.1f %10.1f %8.1f\n", f[2], (c1[p] - c0[p]) * 1000 / hz * m, cs[p] * m, rss[p] / 1024
    }
}'
