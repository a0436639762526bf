#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# end_processes (end-processes.sh) returns only once a whole process tree has
# exited, a helper that the started process started and that writes into the
# folder as it ends included.
set -euo pipefail
# shellcheck source=SCRIPTDIR/end-processes.sh
. "$(dirname "$0")/end-processes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Told to end, the helper takes a moment and then saves its state, as a daemon does.
cat >"$work/helper.sh" <<'HELPER'
trap 'sleep 0.5; echo saved >"$1/state"; exit 0' TERM
while :; do sleep 0.1; done
HELPER
bash -c 'bash "$1/helper.sh" "$1" & wait' service "$work" &
service=$!
helper=
for _ in $(seq 100); do
    helper=$(pgrep -P "$service" || true)
    [ -n "$helper" ] && break
    sleep 0.05
done
[ -n "$helper" ] || fail "the service did not start its helper"

end_processes "$service"

process_ended "$service" || fail "the service still runs"
process_ended "$helper" || fail "the helper still runs"
[ "$(cat "$work/state" 2>/dev/null)" = saved ] || fail "end_processes returned before the helper had saved its state"
echo "the service and its helper ended, and the helper's last write came first"
