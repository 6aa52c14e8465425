#!/usr/bin/env bash
# corvane-launcher --restart over a stand-in program that does, at each of
# its starts, what a plan says (crash, exit, wait, hang): which ends bring it
# back and which end it for good, the "crashed" lines of the duty log, a
# crash loop tried for ever at growing pauses with each kind of end logged
# once and a "restarted" line once it runs, a hang (its heartbeat stands
# still) ended and logged "hung", heartbeat times that jump with the clock,
# a session that has gone, and a launcher asked to end.
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/testlib.sh"

src=${CORVANE_SOURCE_DIR:?}

prefix="$tmp/prefix"
mkdir -p "$prefix/bin"
cp "$src/packaging/corvane-launcher" "$prefix/bin/"
launcher="$prefix/bin/corvane-launcher"
# The stand-in: start N does line N of $PLAN and notes where and when it
# ran, and its process number. Steps that beat set the time of the
# heartbeat file as corvane's event loop does.
cat >"$prefix/bin/corvane" <<'EOF_PROGRAM'
#!/bin/sh
n=$(($(cat "$STARTS" 2>/dev/null || echo 0) + 1))
echo "$n" >"$STARTS"
pwd -P >>"$STARTS.where"
date +%s.%N >>"$STARTS.times"
echo $$ >"$STARTS.pid"
step=$(sed -n "${n}p" "$PLAN")
beat() { touch .corvane.heartbeat; }
case $step in
    segv) kill -SEGV $$ ;;
    kill) kill -KILL $$ ;;
    term) kill -TERM $$ ;;
    exit*) exit "${step#exit}" ;;
    wait) exec sleep 60 ;;
    unplug) rm -f "$WAYLAND_DISPLAY"; kill -SEGV $$ ;;
    # Beats twice, then its event loop stands still: deaf to TERM (an
    # ignored signal stays ignored across exec), or ending on it.
    hang) beat; sleep 1; beat; trap '' TERM; exec sleep 60 ;;
    hangterm) beat; sleep 1; beat; exec sleep 60 ;;
    # Never beats (a program without a heartbeat), runs 4 s.
    silent) exec sleep 4 ;;
    # Beats each second with the times a clock stepped back and forth
    # gives, 6 s long.
    jumpy)
        for t in 200101010000 210001010000 200101010001 210001010001 200101010002 210001010002; do
            touch -t "$t" .corvane.heartbeat
            sleep 1
        done
        exit 0
        ;;
esac
# A start the plan did not foresee ends the launcher, so that the check of
# the number of starts tells it.
echo "stand-in: no step $n in the plan" >&2
exit 0
EOF_PROGRAM
chmod +x "$prefix/bin/corvane"
# Crashes of the stand-in leave no core files behind.
ulimit -c 0

data="$tmp/data"
export PLAN="$tmp/plan" STARTS="$tmp/starts"
today=$(date +%F)

# run_plan "STEP..." EXPECTED_STATUS EXPECTED_STARTS [ARGS...]
run_plan() {
    local steps=$1 want=$2 starts=$3 got=0
    shift 3
    rm -rf "$data" "$STARTS" "$STARTS.where" "$STARTS.times"
    # shellcheck disable=SC2086 # one step a word
    printf '%s\n' $steps >"$PLAN"
    # (A launcher that went on for ever is asked to end after 100 s.)
    timeout 100 env -u DISPLAY -u WAYLAND_DISPLAY CORVANE_DATA_DIR="$data" "$@" "$launcher" --restart corvane \
        >"$tmp/out" 2>&1 || got=$?
    [ "$got" = "$want" ] || fail "plan '$steps': the launcher ended with $got, expected $want: $(cat "$tmp/out")"
    [ "$(cat "$STARTS" 2>/dev/null)" = "$starts" ] ||
        fail "plan '$steps': $(cat "$STARTS" 2>/dev/null || echo 0) start(s), expected $starts"
    if [ -f "$STARTS.where" ] && [ "$(sort -u "$STARTS.where")" != "$(cd "$data" && pwd -P)" ]; then
        fail "plan '$steps': started outside the data folder: $(sort -u "$STARTS.where")"
    fi
}

# lines OUTCOME: the launcher's lines of today's duty log with that outcome,
# one detail a line.
lines() {
    awk -F'\t' -v outcome="$1" '$5 == outcome && $3 == "corvane" && $2 == "-" { print $6 }' \
        "$data/log/$today.tsv" 2>/dev/null
}
crashed_lines() { lines crashed; }

# gaps: the seconds between one start and the next, rounded down.
gaps() {
    awk 'NR > 1 { printf "%d\n", $1 - last } { last = $1 }' "$STARTS.times"
}

# --- abnormal ends bring the program back, in the same folder ---------------
run_plan "segv exit0" 0 2
[ "$(crashed_lines)" = "ended by signal 11 (SEGV); started again in 2 s" ] ||
    fail "a crash: duty log says '$(crashed_lines)'"
grep -q "corvane ended by signal 11 (SEGV); started again in 2 s" "$tmp/out" ||
    fail "a crash is not reported on standard error: $(cat "$tmp/out")"
if grep -qv $'^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9][0-9][0-9]\t' "$data/log/$today.tsv"; then
    fail "a line of the launcher does not start with HH:MM:SS.mmm: $(cat "$data/log/$today.tsv")"
fi

# Quick ends of two kinds: each kind logged once, the pause growing.
run_plan "kill exit3 kill exit0" 0 4 CORVANE_RESTART_MAX_PAUSE=4
[ "$(crashed_lines)" = "ended by signal 9 (KILL); started again in 2 s
ended with exit status 3; started again in 4 s" ] || fail "a kill and an exit status: duty log says '$(crashed_lines)'"
grep -qF "corvane ended by signal 9 (KILL); started again in 4 s (the same end as before: not logged again)" "$tmp/out" ||
    fail "a repeated kind of end is not reported on standard error: $(cat "$tmp/out")"

# --- a clean end, or a request to end, ends it for good -------------------
run_plan "exit0" 0 1
[ -z "$(crashed_lines)" ] || fail "a clean end was logged as a crash"
run_plan "term" 143 1
[ -z "$(crashed_lines)" ] || fail "an end on TERM was logged as a crash"

# --- a program that keeps failing at once is tried for as long as it takes ---
# Five ends within 10 s of their start (the launcher once gave up there),
# then it runs: the pauses double up to the longest (4 s here), one crashed
# line for the five, and a restarted line once it has run 10 s.
rm -rf "$data" "$STARTS" "$STARTS.where" "$STARTS.times"
printf '%s\n' segv segv segv segv segv wait >"$PLAN"
env -u DISPLAY -u WAYLAND_DISPLAY CORVANE_DATA_DIR="$data" CORVANE_RESTART_MAX_PAUSE=4 \
    "$launcher" --restart corvane >"$tmp/out" 2>&1 &
launcher_pid=$!
for _ in $(seq 1 600); do
    [ -n "$(lines restarted)" ] && break
    kill -0 "$launcher_pid" 2>/dev/null || break
    sleep 0.1
done
kill -TERM "$launcher_pid" 2>/dev/null || true
got=0
wait "$launcher_pid" || got=$?
[ "$got" = 143 ] || fail "crash loop: the launcher ended with $got, expected 143 (asked to end): $(cat "$tmp/out")"
[ "$(cat "$STARTS")" = 6 ] || fail "crash loop: $(cat "$STARTS") start(s), expected 6"
[ "$(crashed_lines)" = "ended by signal 11 (SEGV); started again in 2 s" ] ||
    fail "crash loop: the duty log has the crashed lines '$(crashed_lines)', expected one"
[[ "$(lines restarted)" =~ ^"runs again after 5 start(s) that ended within 10 s, the first at "[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] ||
    fail "crash loop: restarted line '$(lines restarted)'"
[ "$(grep -c 'corvane ended by signal 11 (SEGV)' "$tmp/out")" = 5 ] ||
    fail "crash loop: each end is not told on standard error: $(cat "$tmp/out")"
expected_gaps=(2 4 4 4 4)
mapfile -t measured < <(gaps)
for i in "${!expected_gaps[@]}"; do
    g=${measured[$i]:-none}
    # A pause, plus about a second until the launcher sees the end (more
    # on a busy machine).
    if [ "$g" = none ] || [ "$g" -lt "${expected_gaps[$i]}" ] || [ "$g" -gt $((expected_gaps[i] + 3)) ]; then
        fail "crash loop: pause $((i + 1)) was ${g} s, expected ${expected_gaps[$i]} s (all: ${measured[*]})"
    fi
done

# --- a hang: the heartbeat stands still ---------------------------------------
# Deaf to TERM, it is killed; ending on TERM is enough. Each is logged hung
# and started again; a hang is no failed start, so each is logged.
run_plan "hang hangterm exit0" 0 3 CORVANE_HANG_SECONDS=3
[ "$(lines hung)" = "gave no sign of life for 3 s (its event loop stood still): killed (KILL) when TERM had not ended it within 5 s; started again in 2 s
gave no sign of life for 3 s (its event loop stood still): ended on TERM; started again in 2 s" ] ||
    fail "hangs: the duty log has the hung lines '$(lines hung)'"
[ -z "$(crashed_lines)" ] || fail "hangs: logged as crashes: $(crashed_lines)"

# A program that never beats is not taken for hung, nor one whose heartbeat
# jumps back and forth with the clock.
run_plan "silent" 0 1 CORVANE_HANG_SECONDS=2
[ -z "$(lines hung)" ] || fail "a program without a heartbeat was taken for hung: $(lines hung)"
run_plan "jumpy" 0 1 CORVANE_HANG_SECONDS=3
[ -z "$(lines hung)" ] || fail "heartbeat times that jump were taken for a hang: $(lines hung)"

# --- the session has gone: no restart ------------------------------------
socket="$tmp/wayland-test"
python3 -c 'import socket, sys; s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])' "$socket"
[ -S "$socket" ] || fail "could not make a test socket"
rm -rf "$data" "$STARTS" "$STARTS.where"
echo unplug >"$PLAN"
got=0
env -u DISPLAY WAYLAND_DISPLAY="$socket" CORVANE_DATA_DIR="$data" "$launcher" --restart corvane >"$tmp/out" 2>&1 || got=$?
[ "$got" = 139 ] || fail "session gone: the launcher ended with $got, expected 139"
[ "$(cat "$STARTS")" = 1 ] || fail "session gone: started $(cat "$STARTS") times"
grep -q "the desktop session has ended" "$tmp/out" || fail "session gone: nothing said: $(cat "$tmp/out")"

# --- another corvane holds the folder's lock: a start only says so -----------
rm -rf "$data" "$STARTS" "$STARTS.where"
mkdir -p "$data"
echo exit1 >"$PLAN"
# This shell holds the lock, as a corvane started by hand would.
exec {holder}>"$data/.corvane.lock"
flock -n "$holder" || fail "could not take the test lock"
got=0
env -u DISPLAY -u WAYLAND_DISPLAY CORVANE_DATA_DIR="$data" "$launcher" --restart corvane \
    >"$tmp/out" 2>&1 {holder}>&- || got=$?
exec {holder}>&-
[ "$got" = 1 ] || fail "lock held elsewhere: the launcher ended with $got, expected 1"
[ "$(cat "$STARTS")" = 1 ] || fail "lock held elsewhere: started $(cat "$STARTS") times"
[ "$(crashed_lines)" = "ended with exit status 1; not started again: another corvane runs in this folder" ] ||
    fail "lock held elsewhere: duty log says '$(crashed_lines)'"

# --- without --restart the launcher is the program ---------------------------
rm -rf "$data" "$STARTS"
echo segv >"$PLAN"
got=0
# (The braces keep bash's own "Segmentation fault" report out of the output.)
{ env CORVANE_DATA_DIR="$data" "$launcher" corvane >"$tmp/out" 2>&1 || got=$?; } 2>/dev/null
[ "$got" = 139 ] || fail "without --restart: ended with $got, expected 139"
[ "$(cat "$STARTS")" = 1 ] || fail "without --restart: started $(cat "$STARTS") times"

# --- the launcher asked to end (the session ends) ends the program too -------
# Also a program that was stopped (SIGSTOP): it is woken to end.
for how in running stopped; do
    rm -rf "$data" "$STARTS" "$STARTS.where" "$STARTS.pid"
    echo wait >"$PLAN"
    env -u DISPLAY -u WAYLAND_DISPLAY CORVANE_DATA_DIR="$data" "$launcher" --restart corvane >"$tmp/out" 2>&1 &
    launcher_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$STARTS.pid" ] && break
        sleep 0.05
    done
    program_pid=$(cat "$STARTS.pid" 2>/dev/null || true)
    [ -n "$program_pid" ] || fail "asked to end ($how): no program under the launcher"
    if [ "$how" = stopped ] && [ -n "$program_pid" ]; then
        kill -STOP "$program_pid"
    fi
    kill -TERM "$launcher_pid"
    got=0
    wait "$launcher_pid" || got=$?
    [ "$got" = 143 ] || fail "asked to end ($how): the launcher ended with $got, expected 143"
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        fail "asked to end ($how): the program $program_pid still runs"
        kill -KILL "$program_pid"
    fi
    [ "$(cat "$STARTS")" = 1 ] || fail "asked to end ($how): started $(cat "$STARTS") times"
done

# --- usage ------------------------------------------------------------------
got=0
"$launcher" --restart >"$tmp/out" 2>&1 || got=$?
[ "$got" = 2 ] || fail "--restart without a program: ended with $got"
"$launcher" --help | grep -q -- "--restart" || fail "--help does not tell --restart"

exit_if_failed
echo "launcher --restart: all checks passed"
