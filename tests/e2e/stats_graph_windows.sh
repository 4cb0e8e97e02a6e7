#!/bin/bash
# The real recorder on a private X server: the day, month and year windows opened from the tray's
# command menu on a prepared record file, and the picture each shows on the screen compared pixel
# for pixel with what `kalvoctl graph` writes for the same date. With a scale factor the window is
# shown enlarged: the picture must then be the same drawing enlarged by whole pixels, not a
# drawing made at another size.
#
# Usage: stats_graph_windows.sh KALVO [KALVOCTL [SCALE]]
# Exit status 77 (skipped) when a tool is missing. KALVORA_SHOTS=DIR keeps screenshots.
set -u

kalvo=${1:?usage: stats_graph_windows.sh KALVO [KALVOCTL [SCALE]]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}
scale=${3:-1}
shots=${KALVORA_SHOTS:-}

. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
e2e_require import compare convert python3

# Records of two years before this one, so that the windows can be moved off today, whose
# numbers grow while the recorder runs. One hour of the day is above the day graph's maximum.
user=$(id -un)
year=$(date +%Y)
last=$((year - 1))
mkdir -p "$work/home/Personal/$user" "$work/user"
python3 - "$work/home/Personal/$user/Kalvo.KVD" "$year" <<'PY' || fail "could not write the records"
import struct, sys, time
path, year = sys.argv[1], int(sys.argv[2])
def record(y, m, d, hours, times):
    hours = hours + [0] * (24 - len(hours))
    return struct.pack("<ih24h6i", sum(hours), times, *hours, y, m, d, 9, 0, 0)
now = time.localtime()
with open(path, "wb") as f:
    f.write(record(year - 2, 6, 15, [0] * 9 + [1200, 3600, 600], 2))
    f.write(record(year - 1, 2, 3, [0] * 8 + [300, 2400, 3000, 100], 1))
    f.write(record(year - 1, 11, 5, [0] * 13 + [3600, 3600, 3600, 1800], 3))
    f.write(record(year - 1, 11, 20, [0] * 7 + [900, 0, 4000, 2700, 3599, 1, 0, 1800, 60], 4))
    f.write(record(now.tm_year, now.tm_mon, now.tm_mday, [0] * now.tm_hour + [5], 1))
PY

start_desktop 1600x1200x24
start_recorder "" QT_SCALE_FACTOR="$scale"

# The window whose caption is `title` followed by the period it shows.
window_titled() {
    local w
    for w in $(visible_windows); do
        case "$(xdotool getwindowname "$w" 2>/dev/null)" in "$1 - ["*)
            echo "$w"
            return 0
            ;;
        esac
    done
    return 1
}
find_titled() {
    window=$(window_titled "$1")
}
# Looks the window up again each time, so that a window mapped anew is still found.
shows_caption() {
    find_titled "$1" && [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1 - [$2]" ]
}
wait_for_icon

# The command menu's first submenu データ参照 holds 日間, 月間, 年間, … in this order.
choose_analysis() {
    local downs=()
    for ((s = 0; s < $1; s++)); do
        downs+=(Down)
    done
    choose_from_menu Down Right "${downs[@]}"
}

# The picture's place in its window, in the window's own pixels, from the window's form.
picture_area() {
    local form=${0%/*}/../../src/forms/stats/$1GraphWindow.ui
    grep -o 'name="picGraph"><property name="geometry"><rect><x>[0-9]*</x><y>[0-9]*</y><width>[0-9]*</width><height>[0-9]*' \
        "$form" | sed -E 's/.*<x>([0-9]+).*<y>([0-9]+).*<width>([0-9]+).*<height>([0-9]+)/\1 \2 \3 \4/'
}

# Grabs the picture's area of `window` until it equals one of the two blink phases of `want`
# (the window turns the graph from blue to red and back each second).
same_picture() {
    local window=$1 name=$2 want=$3 x y w h
    read -r x y w h < <(picture_area "$name")
    [ -n "${h:-}" ] || fail "no picGraph geometry in $name's form"
    x=$((x * scale)) y=$((y * scale)) w=$((w * scale)) h=$((h * scale))
    convert "$want" -fill '#FF0000' -opaque '#0000FF' "$work/want-red.png"
    diff="no grab"
    for ((n = 0; n < 10; n++)); do
        # Under load the server may refuse a grab for a moment; the next try decides.
        if ! import -window "$window" "$work/window.png" 2>"$work/import.log"; then
            sleep 0.4
            continue
        fi
        convert "$work/window.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/got.png" ||
            fail "could not cut the picture out of the window $name"
        for phase in "$want" "$work/want-red.png"; do
            diff=$(compare -metric AE "$work/got.png" "$phase" null: 2>&1)
            [ "$diff" = 0 ] && return 0
        done
        sleep 0.4
    done
    [ "$diff" = "no grab" ] && fail "could not grab the window $name: $(cat "$work/import.log")"
    cp "$work/got.png" "${shots:-$work}/$name-got.png" 2>/dev/null
    cp "$want" "${shots:-$work}/$name-want.png" 2>/dev/null
    fail "the $name window's picture differs from kalvoctl graph in $diff pixels"
}

# Opens the window with the menu item `steps`, steps its first list back one year with the
# keyboard, waits for `caption` and compares the picture with kalvoctl graph `args`.
check_window() {
    local steps=$1 name=$2 title=$3 caption=$4
    shift 4
    choose_analysis "$steps"
    # The window is found and kept in one step: under load it may be mapped again while it
    # settles, and a second search could then come back empty.
    window=
    wait_for 15 find_titled "$title" || fail "$title did not open"
    wait_for 10 activate "$window" || fail "$title could not be activated"
    sleep 0.3
    xdotool key --clearmodifiers Up
    wait_for 10 shows_caption "$title" "$caption" ||
        fail "$title shows '$(xdotool getwindowname "$window" 2>/dev/null)', not [$caption]"
    "$kalvoctl" --home "$work/home/" graph "$@" --scale "$scale" --out "$work/want-$name.png" ||
        fail "kalvoctl graph $* failed"
    sleep 0.3
    shot "$name"
    same_picture "$window" "$name" "$work/want-$name.png"
    echo "ok: $title [$caption] equals kalvoctl graph $*"
}

check_window 0 Day 日別データ "$last/11/20" day --date "$last-11-20"
check_window 1 Month 月別データ "$last/11" month --month "$last-11"
check_window 2 Year 年別データ "$last" year --year "$last"

kill -TERM "$kalvo_pid"
wait "$kalvo_pid"
status=$?
[ "$status" -eq 0 ] || fail "kalvo ended with status $status"
echo "PASS: the three statistics windows show what kalvoctl graph draws (scale $scale)"
exit 0
