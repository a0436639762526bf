#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window on a Wayland compositor (weston, headless): it comes up on
# the wayland platform, a later start is handed over to it, the tray falls
# back as it does without a notification area, and SIGTERM ends it cleanly.
# Nothing it prints may speak of an error or of X.
# Usage: wayland-session.sh VELLOQUIN
set -euo pipefail
program=$1

command -v weston >/dev/null || { echo "weston is not installed"; exit 77; }
[ -n "$(find /usr/lib -path '*platforms*' -name 'libqwayland*.so' -print -quit)" ] ||
    { echo "qt6-wayland is not installed"; exit 77; }

# shellcheck source=SCRIPTDIR/../support/end-processes.sh
. "$(dirname "$0")/../support/end-processes.sh"
work=$(mktemp -d)
weston_pid=
app_pid=
# Weston starts its shell's client processes; they end with it.
cleanup() {
    end_processes "$app_pid" "$weston_pid"
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for log in "$work"/*.log; do echo "== $log"; cat "$log"; done >&2; exit 1; }

mkdir -p "$work/run" "$work/home" "$work/bin"
chmod 700 "$work/run"
cp "$program" "$work/bin/velloquin"

XDG_RUNTIME_DIR=$work/run weston --backend=headless-backend.so --socket=wayland-velloquin --idle-time=0 \
    >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$work/run/wayland-velloquin" ] && break; sleep 0.1; done
[ -S "$work/run/wayland-velloquin" ] || fail "weston did not start"

leaks=$(cd "$(dirname "$0")" && pwd)/wayland-leaks.supp
start() {
    exec env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-velloquin \
        LSAN_OPTIONS="suppressions=$leaks" \
        QT_QPA_PLATFORM=wayland DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$work/bin/velloquin" "$@"
}

start >"$work/first.log" 2>&1 &
app_pid=$!
socket=$work/run/velloquin-$(id -u)/velloquin
for _ in $(seq 200); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || fail "the window did not come up"
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the window ended by itself"

timeout 20 bash -c "$(declare -f start); work='$work'; leaks='$leaks'; start notes.txt" >"$work/second.log" 2>&1 ||
    fail "a later start was not handed over"
kill -0 "$app_pid" 2>/dev/null || fail "the first copy ended when a later one started"

kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "SIGTERM ended the window with status $status"
[ -s "$work/bin/Velloquin.ini" ] || fail "the close steps did not run"

if grep -iE "error|xcb|x11|could not|cannot|failed" "$work/first.log" "$work/second.log"; then
    fail "the window printed the lines above"
fi
echo "the window ran on Wayland, handed over a later start and ended cleanly"
