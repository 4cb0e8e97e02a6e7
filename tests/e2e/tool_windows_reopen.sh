#!/bin/bash
# The real recorder on a private X server: every tool window of the tray's command menu opened,
# active, so that the first click is not lost, and centred on the screen, closed through the
# window manager as with its close box, and opened again by the same command.
#
# Usage: tool_windows_reopen.sh KALVO [KALVOCTL]
# Exit status 77 (skipped) when the X tools are missing. KALVORA_SHOTS=DIR keeps screenshots.
set -u

kalvo=${1:?usage: tool_windows_reopen.sh KALVO [KALVOCTL]}
kalvoctl=${2:-${kalvo%/*}/kalvoctl}
shots=${KALVORA_SHOTS:-}

. "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
start_desktop
start_kalvo

# The graph windows add their period to the caption, so a caption is matched by its start.
window_starting() {
    local w
    for w in $(visible_windows); do
        case "$(xdotool getwindowname "$w" 2>/dev/null)" in
        "$1"*)
            found=$w
            return 0
            ;;
        esac
    done
    return 1
}
gone() {
    ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}
is_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}
# The frame the window manager draws is centred on the screen, a tenth of its height higher.
centred() {
    local info x y w h l r t b sw sh
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    IFS=', ' read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p')
    read -r sw sh < <(xwininfo -root | sed -n 's/.*-geometry \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
    x=$((x - ${l:-0})) y=$((y - ${t:-0})) w=$((w + ${l:-0} + ${r:-0})) h=$((h + ${t:-0} + ${b:-0}))
    placed="frame $w x $h at $x,$y; centred it would be at $(((sw - w) / 2)),$(((sh * 9 / 10 - h) / 2))"
    (((x - (sw - w) / 2) ** 2 <= 4 && (y - (sh * 9 / 10 - h) / 2) ** 2 <= 4))
}

# Menu position (Downs to the item, Downs within its submenu), whether the window centres itself
# on the screen (the calculator is placed by the window manager), and the caption it opens.
tools=(
    "1 0|c|日別データ"
    "1 1|c|月別データ"
    "1 2|c|年別データ"
    "1 3|c|System Infomation"
    "2 0|c|日記をつける"
    "2 1|-|計算機"
    "2 2|c|ピヨとお話し"
    "2 3|c|「ピヨ」 カスタマイズ"
    "2 4|c|タイムイベント設定"
    "3 0|c|Kalvora  Setup"
    "3 1|c|System Edit"
    "3 2|c|ユーザーエディット"
    "3 3|c|Kalvorin メンテナンス"
)
for tool in "${tools[@]}"; do
    place=${tool%%|*}
    caption=${tool##*|}
    placement=${tool#*|}
    placement=${placement%%|*}
    for round in first again; do
        # shellcheck disable=SC2086 # two numbers
        choose $place
        wait_for 10 window_starting "$caption" || fail "$caption did not open ($round)"
        window=$found
        wait_for 3 is_active "$window" || fail "$caption opened without being activated ($round)"
        if [ "$placement" = c ]; then
            centred "$window" || fail "$caption is not centred on the screen: $placed"
        fi
        [ "$round" = again ] && shot "reopened-${caption// /_}"
        close_by_manager "$window"
        wait_for 10 gone "$window" || fail "$caption did not close ($round)"
        # A system window brings back what it put away; nothing was open but the tray.
        wait_for 10 eval '! has_window メッセージ'
    done
    echo "ok: $caption opens active$([ "$placement" = c ] && echo ' and centred'), and again after it was closed"
done

end_kalvo
echo "PASS: every tool window opens active in its place, and again after it was closed"
exit 0
