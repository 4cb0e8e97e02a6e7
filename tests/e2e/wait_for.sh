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
