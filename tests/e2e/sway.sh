# Sourced by the Wayland end-to-end scripts: a headless sway (wlroots) run by an unprivileged user
# the script creates, since sway refuses to run as root; the recorder runs as that user too.
#
# The script sets `kalvo` and `kalvoctl`, sources this file, then calls sway_require and
# start_sway. Commands for the session go through "${as_user[@]}", which keeps the process id:
# "${as_user[@]}" foot ... & gives foot's own id in $!.
set -u

work=$(mktemp -d)
chmod 755 "$work"
pids=()
user=
sway_cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    [ -n "$user" ] && userdel "$user" 2>/dev/null
    rm -rf "$work"
}
trap sway_cleanup EXIT

skip() {
    echo "SKIP: $*"
    exit 77
}

fail() {
    echo "FAIL: $*"
    if declare -F on_failure >/dev/null; then
        on_failure
    fi
    local file
    for file in "$work"/journal* "$work"/errors* "$work"/sway.log; do
        [ -f "$file" ] || continue
        echo "--- ${file##*/}"
        tail -n 40 "$file"
    done
    exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"

# Exits with 77 (skipped) without root (to create the user) or one of the tools.
sway_require() {
    [ "$(id -u)" -eq 0 ] || skip "needs root to create the user that runs sway"
    local tool
    for tool in sway swaymsg setpriv useradd userdel python3 "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (packages sway, foot, wtype)"
    done
}

# Starts sway with the configuration lines given (a bar, say) on a headless output, with a
# session bus of its own when $1 is "bus". Skips when sway cannot start here.
start_sway() {
    local bus=$1
    shift
    user=kalvosw$$
    useradd -M -U -d "$work/user" -s /bin/sh "$user" || fail "useradd $user failed"
    mkdir -p "$work/user" "$work/run" "$work/home"
    chmod 700 "$work/run"
    chown "$user:" "$work/user" "$work/run" "$work/home"
    session=(PATH=/usr/bin:/bin HOME="$work/user" USER="$user" LOGNAME="$user" LANG=C.UTF-8
        LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$work/run" XDG_CURRENT_DESKTOP=sway
        ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS})
    if [ "$bus" = bus ]; then
        session+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus")
        setpriv --reuid="$user" --regid="$user" --init-groups -- env -i "${session[@]}" \
            dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/run/bus" \
            >"$work/dbus.log" 2>&1 &
        pids+=($!)
        wait_for 5 test -S "$work/run/bus" || fail "the session bus did not start"
    fi
    {
        echo "output HEADLESS-1 resolution 1024x768"
        echo "xwayland disable"
        printf '%s\n' "$@"
    } >"$work/sway.conf"
    chmod 644 "$work/sway.conf"
    setpriv --reuid="$user" --regid="$user" --init-groups -- env -i "${session[@]}" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    sway_pid=$!
    pids+=($sway_pid)
    local socket
    if ! wait_for 10 eval 'socket=$(cd "$work/run" && ls wayland-[0-9]* 2>/dev/null | grep -v lock | head -n1); [ -n "$socket" ] && ls "$work"/run/sway-ipc.*.sock >/dev/null 2>&1'; then
        kill -0 "$sway_pid" 2>/dev/null || { tail -n 5 "$work/sway.log"; skip "sway cannot start here"; }
        fail "sway made no Wayland socket"
    fi
    session+=(WAYLAND_DISPLAY="$socket" SWAYSOCK="$(ls "$work"/run/sway-ipc.*.sock | head -n1)")
    as_user=(setpriv --reuid="$user" --regid="$user" --init-groups -- env -i "${session[@]}")
}

# The recorder as the session's user on the program folder $work/home/; output in
# $work/journal and $work/errors. Arguments are variables for its environment.
start_recorder() {
    "${as_user[@]}" KALVORA_HOME="$work/home/" "$@" "$kalvo" >"$work/journal" 2>"$work/errors" &
    kalvo_pid=$!
    pids+=($kalvo_pid)
}

reg_get() {
    "${as_user[@]}" "$kalvoctl" --home "$work/home/" reg get "$1" "$2" 2>/dev/null
}

# The toplevel windows sway shows, one line each, tab-separated: title, app_id, focused (1/0),
# id, floating/tiled, WIDTHxHEIGHT.
windows() {
    "${as_user[@]}" swaymsg -r -t get_tree | python3 -c '
import json, sys
def walk(node):
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        if child.get("type") in ("con", "floating_con") and child.get("pid"):
            rect = child.get("rect", {})
            print("%s\t%s\t%d\t%d\t%s\t%dx%d" % (
                child.get("name") or "", child.get("app_id") or "", 1 if child.get("focused") else 0,
                child.get("id"), "floating" if child["type"] == "floating_con" else "tiled",
                rect.get("width", 0), rect.get("height", 0)))
        walk(child)
walk(json.load(sys.stdin))'
}
