#!/bin/bash
# The real recorder on a private X server: every tool window of the tray's command menu opened,
# closed through the window manager as with its close box, and opened again by the same command.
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

# Menu position (Downs to the item, Downs within its submenu) and the caption it opens.
tools=(
    "1 0|日別データ"
    "1 1|月別データ"
    "1 2|年別データ"
    "1 3|System Infomation"
    "2 0|日記をつける"
    "2 1|計算機"
    "2 2|ピヨとお話し"
    "2 3|「ピヨ」 カスタマイズ"
    "2 4|タイムイベント設定"
    "3 0|Kalvora  Setup"
    "3 1|System Edit"
    "3 2|ユーザーエディット"
    "3 3|Kalvorin メンテナンス"
)
for tool in "${tools[@]}"; do
    place=${tool%%|*}
    caption=${tool#*|}
    for round in first again; do
        # shellcheck disable=SC2086 # two numbers
        choose $place
        wait_for 10 window_starting "$caption" || fail "$caption did not open ($round)"
        window=$found
        [ "$round" = again ] && shot "reopened-${caption// /_}"
        close_by_manager "$window"
        wait_for 10 gone "$window" || fail "$caption did not close ($round)"
        # A system window brings back what it put away; nothing was open but the tray.
        wait_for 10 eval '! has_window メッセージ'
    done
    echo "ok: $caption opens again after it was closed"
done

end_kalvo
echo "PASS: every tool window opens again from the command menu after it was closed"
exit 0
