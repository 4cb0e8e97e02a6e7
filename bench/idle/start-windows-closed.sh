#!/bin/sh
# Runs a program and closes its start window as a user would (Alt+F4 through the window
# manager), so the idle-cost script measures the recorder sitting in the tray. A new user's
# recorder opens "System Infomation" at the start, whose one-second refresh would otherwise
# dominate the row.
#
#   idle-cost.sh "kalvo::$PWD/bench/idle/start-windows-closed.sh 'System Infomation' $PWD/build/src/kalvo"
#
# The closer leaves before the measuring window begins; whether it closed the window is on the
# row's log ("closed ID" or "not closed").
title=$1
shift
(
    tries=0
    while [ $tries -lt 60 ]; do
        window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1)
        if [ -n "$window" ]; then
            sleep 1 # let it finish its first paint, as a user reads it first
            xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 2>/dev/null
            sleep 1
            if ! xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; then
                echo "start-windows-closed: closed $window" >&2
                exit 0
            fi
        fi
        sleep 0.5
        tries=$((tries + 1))
    done
    echo "start-windows-closed: $title not closed" >&2
) &
exec "$@"
