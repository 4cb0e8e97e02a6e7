# Sourced by the e2e scripts.
# Polls the command every 0.2 s until it succeeds, at most $1 seconds.
wait_for() {
    local seconds=$1
    shift
    for ((n = 0; n < seconds * 5; n++)); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

# Waits up to $2 seconds for the child $1 to end and sets `status` to its exit status; leaves
# it empty when the child still runs. (Not in a subshell: only this shell can wait for it.)
wait_exit() {
    local pid=$1 seconds=$2
    status=
    for ((n = 0; n < seconds * 5; n++)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            return 0
        fi
        sleep 0.2
    done
}
