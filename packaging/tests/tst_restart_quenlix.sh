#!/usr/bin/env bash
# The real quenlix under corvane-launcher --restart on the test X server:
# it beats its own heartbeat file (.quenlix.heartbeat, not corvane's), and
# stopped with SIGSTOP it is ended, started again and logged hung.
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/testlib.sh"

launched=quenlix
source "$(dirname "${BASH_SOURCE[0]}")/launchedprogram.sh"
: "${DISPLAY:?this test needs an X server: run it through tools/test-env.sh --xvfb}"

data="$tmp/data"
mkdir -p "$data"

hang_seconds=20
start_launcher $hang_seconds
for _ in $(seq 1 300); do
    [ -e "$data/.quenlix.heartbeat" ] && break
    sleep 0.1
done
[ -f "$data/.quenlix.heartbeat" ] || fail "quenlix has no heartbeat file"
[ ! -e "$data/.corvane.heartbeat" ] || fail "quenlix beats corvane's heartbeat"

hang "$first" $hang_seconds
second=$restarted

kill -TERM "$launcher_pid"
got=0
wait "$launcher_pid" || got=$?
launcher_pid=
# The launcher ends with quenlix's status: 0 when its TERM handler was
# already set up, else that of the signal.
[ "$got" = 0 ] || [ "$got" = 143 ] || fail "asked to end, the launcher ended with $got, expected 0 or 143"
[ ! -e "/proc/$second" ] || fail "the launcher ended, but its quenlix $second is still there"

exit_if_failed
echo "restart of quenlix: all checks passed"
