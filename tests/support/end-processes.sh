# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the test scripts that start servers, daemons and windows. A test
# removes its folder only once every process it started, and every process
# those started, has exited: a process that is merely sent a signal may still
# write there (a socket removed, a file saved at exit).

# The process and every process it started, and theirs.
process_tree() {
    local child
    echo "$1"
    for child in $(pgrep -P "$1"); do
        process_tree "$child"
    done
}

# Whether the process has exited: gone, or a zombie that runs no more.
process_ended() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    [[ $stat == [ZX]* ]]
}

processes_ended() {
    local pid
    for pid in "$@"; do
        process_ended "$pid" || return 1
    done
}

# end_processes PID...: ends these processes and all they started, with
# SIGTERM and then SIGKILL for any still running 10 seconds later, and returns
# once all have exited. Empty arguments are skipped.
end_processes() {
    local pids=() pid signal
    for pid in "$@"; do
        [ -n "$pid" ] && mapfile -t -O ${#pids[@]} pids < <(process_tree "$pid")
    done
    [ ${#pids[@]} -gt 0 ] || return 0
    for signal in TERM KILL; do
        kill -"$signal" "${pids[@]}" 2>/dev/null || true
        for _ in $(seq 200); do
            processes_ended "${pids[@]}" && break 2
            sleep 0.05
        done
    done
    # The shell's own children are waited for, so that none is left a zombie.
    for pid in "$@"; do
        [ -n "$pid" ] && { wait "$pid" 2>/dev/null || true; }
    done
}
