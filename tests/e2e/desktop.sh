# Sourced by the end-to-end scripts: a private X server with icewm and its notification area,
# the real recorder started on it, and the searches for the recorder's windows.
#
# The script sets `kalvo`, `kalvoctl` and `shots` (a folder for screenshots, or empty) before it
# sources this file, then calls e2e_require, start_desktop and start_recorder.

work=$(mktemp -d)
pids=()
e2e_cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    rm -rf "$work"
}
trap e2e_cleanup EXIT

# Exits with 77 (skipped) when one of the tools is missing; screenshots only with imagemagick.
e2e_require() {
    local tool
    for tool in Xvfb icewm xdotool xwininfo "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (packages xvfb, icewm, xdotool, x11-utils, imagemagick)"
            exit 77
        fi
    done
    command -v import >/dev/null 2>&1 || shots=
}

# Every run's journal and errors go with the reason.
fail() {
    echo "FAIL: $*"
    local file w
    # A script may say more about its own state first.
    if declare -F on_failure >/dev/null; then
        on_failure
    fi
    if [ -n "${kalvo_pid:-}" ] && [ -n "${DISPLAY:-}" ]; then
        echo "--- windows shown (active: $(xdotool getactivewindow 2>/dev/null))"
        for w in $(visible_windows); do
            echo "$w $(xdotool getwindowname "$w" 2>/dev/null)"
        done
        echo "--- all windows of the recorder"
        for w in $(xdotool search --pid "$kalvo_pid" 2>/dev/null); do
            echo "$w $(xdotool getwindowname "$w" 2>/dev/null) $(xwininfo -id "$w" 2>/dev/null | grep -o 'Map State: .*')"
        done
    fi
    for file in "$work"/journal* "$work"/errors*; do
        [ -f "$file" ] || continue
        echo "--- ${file##*/}"
        cat "$file"
    done
    exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"

shot() {
    [ -n "$shots" ] || return 0
    mkdir -p "$shots"
    import -window root "$shots/$1.png" 2>/dev/null || echo "note: screenshot $1 failed"
}

# Xvfb on a display number the server chooses itself, then icewm with its notification area.
start_desktop() {
    local size=${1:-1024x768x24}
    exec 3>"$work/displayfd"
    Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    wait_for 10 test -s "$work/displayfd" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/displayfd")"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
    unset QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING

    mkdir -p "$work/user" "$work/home"
    HOME="$work/user" icewm >"$work/icewm.log" 2>&1 &
    pids+=($!)
    # A loaded two-core machine can take well over ten seconds to bring icewm up.
    wait_for 30 sh -c 'xwininfo -root -tree | grep -q "\"SystemTray\""' ||
        fail "icewm shows no notification area"
    # On X11 Qt loads libdbus, which keeps a buffer to the end, and leaves fontconfig's patterns
    # to the exit; in a sanitizer build neither is our leak.
    printf "leak:libdbus-1.so\nleak:libfontconfig.so\n" >"$work/lsan.supp"
}

# Starts the recorder on the program folder $work/home/ in the background: its output goes to
# $work/journal$1 and $work/errors$1; further arguments are variables for its environment.
start_recorder() {
    local suffix=${1:-}
    shift
    env HOME="$work/user" KALVORA_HOME="$work/home/" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
        LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp" "$@" \
        "$kalvo" >"$work/journal$suffix" 2>"$work/errors$suffix" &
    kalvo_pid=$!
    pids+=($kalvo_pid)
}

visible_windows() {
    xdotool search --onlyvisible --pid "$kalvo_pid" 2>/dev/null
}
# The tray icon is the program's small window embedded in the notification area.
find_icon() {
    local w
    for w in $(visible_windows); do
        if xwininfo -id "$w" 2>/dev/null | grep -q -E 'Width: (1[6-9]|2[0-9]|3[0-2])$'; then
            icon=$w
            return 0
        fi
    done
    return 1
}
# Names are compared in the shell: xdotool's patterns are no help with Japanese text.
window_named() {
    local w
    for w in $(visible_windows); do
        if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}
# Keeps the window found in `found`: a second search under load may miss a window being mapped.
has_window() {
    found=$(window_named "$1")
}

# Waits for the tray icon, then for the start-up messages to close by themselves.
wait_for_icon() {
    icon=
    wait_for 30 find_icon || fail "no tray icon appeared"
    wait_for 20 eval '! has_window メッセージ'
}

# Right-clicks the tray icon and waits until the command menu is open.
open_command_menu() {
    local before
    before=$(visible_windows | sort)
    eval "$(xdotool getwindowgeometry --shell "$icon")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    wait_for 10 eval '[ -n "$(comm -13 <(echo "$before") <(visible_windows | sort))" ]' ||
        fail "the right button opened no menu"
    sleep 0.3
}

# The command menu, then the keys given (e.g. Down Right Down), then Return.
choose_from_menu() {
    open_command_menu
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.2
    done
    sleep 0.2
    xdotool key Return
}

# Brings the window forward and types each argument; "<Return>" presses Return.
type_into() {
    local window=$1
    shift
    xdotool windowactivate --sync "$window" 2>/dev/null
    sleep 0.3
    for text in "$@"; do
        case $text in
        "<Return>") xdotool key --clearmodifiers Return ;;
        "<SelectAll>") xdotool key --clearmodifiers ctrl+a ;;
        "<ShiftTab>") xdotool key --clearmodifiers shift+Tab ;;
        *) xdotool type --delay 150 "$text" ;;
        esac
        sleep 0.3
    done
}
# Under load xdotool can lose a character it typed through its spare key: it puts the mapping
# back before the program has read it, so the program never sees that key. Each step is
# therefore checked and typed again (the arguments after "<Retry>", if any) when it did not
# arrive, at most three times.
type_until() {
    local check=$1 window=$2 first=() again=() seen=
    shift 2
    for text in "$@"; do
        if [ "$text" = "<Retry>" ]; then
            seen=1
        elif [ -n "$seen" ]; then
            again+=("$text")
        else
            first+=("$text")
        fi
    done
    [ -n "$seen" ] || again=("${first[@]}")
    type_into "$window" "${first[@]}"
    for ((try = 0; try < 3; try++)); do
        wait_for 5 eval "$check" && return 0
        echo "note: typing again into $(xdotool getwindowname "$window")"
        type_into "$window" "${again[@]}"
    done
    wait_for 5 eval "$check"
}

activate() {
    xdotool windowactivate --sync "$1" 2>/dev/null &&
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}
# Brings the window forward and presses each key given.
keys_to() {
    local window=$1
    shift
    wait_for 10 activate "$window" || fail "$(xdotool getwindowname "$window") could not be activated"
    sleep 0.3
    local key
    for key in "$@"; do
        xdotool key --clearmodifiers "$key"
        sleep 0.15
    done
}

# The command menu's "ツール" submenu, then Down `steps` times within it, then Return.
choose_tool() {
    local downs=()
    for ((s = 0; s < $1; s++)); do
        downs+=(Down)
    done
    choose_from_menu Down Down Right "${downs[@]}"
}

# Closes the window as its close box does: the window manager asks the program to close it.
# (`xdotool windowclose` destroys the X window behind the toolkit's back instead; the program
# never hears of a close, keeps the window as open and cannot show it again.)
close_by_manager() {
    keys_to "$1" alt+F4
}

close_window() {
    xdotool windowactivate --sync "$1" 2>/dev/null
    sleep 0.3
    xdotool key --clearmodifiers Escape
}

# Numbered runs of the recorder, each with its own journal and errors.
run=0
start_kalvo() {
    run=$((run + 1))
    start_recorder ".$run"
    icon=
    wait_for 30 find_icon || fail "no tray icon appeared (run $run)"
    # The start-up messages close by themselves; the start-up system information is closed here.
    wait_for 20 eval '! has_window メッセージ'
    if wait_for 3 has_window "System Infomation"; then
        close_window "$found"
        wait_for 10 eval '! has_window "System Infomation"' ||
            fail "the start-up system information did not close"
    fi
}
# SIGTERM is the session's end: the recorder closes its day as on 終了.
end_kalvo() {
    kill -TERM "$kalvo_pid"
    wait "$kalvo_pid"
    local status=$?
    [ "$status" -eq 0 ] || fail "kalvo ended with status $status (run $run)"
    local completed
    completed=$("$kalvoctl" --home "$work/home/" reg get PublicSystem Completed) ||
        fail "kalvoctl could not read the records"
    [ "$completed" = True ] || fail "PublicSystem Completed is '$completed' after run $run"
}

# A message box carries the program's name, as does the tray icon.
message_box() {
    local w
    for w in $(visible_windows); do
        if [ "$w" != "$icon" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Kalvora ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}
has_box() {
    message_box >/dev/null
}
# The command menu: data, ツール, セットアップ, パスワード, ヘルプ, then 終了. `first` Downs
# reach an item of the menu; `rest` more Downs within its submenu, if any; then Return.
choose() {
    local first=$1 rest=${2:-} keys=()
    for ((s = 0; s < first; s++)); do
        keys+=(Down)
    done
    if [ -n "$rest" ]; then
        keys+=(Right)
        for ((s = 0; s < rest; s++)); do
            keys+=(Down)
        done
    fi
    choose_from_menu "${keys[@]}"
}
