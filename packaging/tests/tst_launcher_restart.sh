#!/usr/bin/env bash
# corvane-launcher --restart over a stand-in program that does, at each of
# its starts, what a plan says (crash, exit, wait): which ends bring it back
# and which end it for good, the "crashed" lines of the duty log, the give-up
# after a crash loop, a session that has gone, and a launcher asked to end.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

src=${CORVANE_SOURCE_DIR:?}

prefix="$tmp/prefix"
mkdir -p "$prefix/bin"
cp "$src/packaging/corvane-launcher" "$prefix/bin/"
launcher="$prefix/bin/corvane-launcher"
# The stand-in: start N does line N of $PLAN and notes where it ran.
cat >"$prefix/bin/corvane" <<'EOF_PROGRAM'
#!/bin/sh
n=$(($(cat "$STARTS" 2>/dev/null || echo 0) + 1))
echo "$n" >"$STARTS"
pwd -P >>"$STARTS.where"
step=$(sed -n "${n}p" "$PLAN")
case $step in
    segv) kill -SEGV $$ ;;
    kill) kill -KILL $$ ;;
    term) kill -TERM $$ ;;
    exit*) exit "${step#exit}" ;;
    wait) exec sleep 60 ;;
    unplug) rm -f "$WAYLAND_DISPLAY"; kill -SEGV $$ ;;
esac
echo "stand-in: no step $n in the plan" >&2
exit 99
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
    rm -rf "$data" "$STARTS" "$STARTS.where"
    # shellcheck disable=SC2086 # one step a word
    printf '%s\n' $steps >"$PLAN"
    env -u DISPLAY -u WAYLAND_DISPLAY CORVANE_DATA_DIR="$data" "$@" "$launcher" --restart corvane \
        >"$tmp/out" 2>&1 || got=$?
    [ "$got" = "$want" ] || fail "plan '$steps': the launcher ended with $got, expected $want: $(cat "$tmp/out")"
    [ "$(cat "$STARTS" 2>/dev/null)" = "$starts" ] ||
        fail "plan '$steps': $(cat "$STARTS" 2>/dev/null || echo 0) start(s), expected $starts"
    if [ -f "$STARTS.where" ] && [ "$(sort -u "$STARTS.where")" != "$(cd "$data" && pwd -P)" ]; then
        fail "plan '$steps': started outside the data folder: $(sort -u "$STARTS.where")"
    fi
}

# crashed_lines: the crashed lines of today's duty log, one detail a line.
crashed_lines() {
    awk -F'\t' '$5 == "crashed" && $3 == "corvane" && $2 == "-" { print $6 }' "$data/log/$today.tsv" 2>/dev/null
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

run_plan "kill exit3 exit0" 0 3
[ "$(crashed_lines)" = "ended by signal 9 (KILL); started again in 2 s
ended with exit status 3; started again in 2 s" ] || fail "a kill and an exit status: duty log says '$(crashed_lines)'"

# --- a clean end, or a request to end, ends it for good -------------------
run_plan "exit0" 0 1
[ -z "$(crashed_lines)" ] || fail "a clean end was logged as a crash"
run_plan "term" 143 1
[ -z "$(crashed_lines)" ] || fail "an end on TERM was logged as a crash"

# --- a program that cannot run is not started for ever -----------------------
run_plan "segv segv segv segv segv" 139 5
[ "$(crashed_lines | tail -n 1)" = "ended by signal 11 (SEGV); not started again: it ended 5 times in a row within 10 s of its start" ] ||
    fail "crash loop: duty log ends with '$(crashed_lines | tail -n 1)'"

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

# --- without --restart the launcher is the program ---------------------------
rm -rf "$data" "$STARTS"
echo segv >"$PLAN"
got=0
# (The braces keep bash's own "Segmentation fault" report out of the output.)
{ env CORVANE_DATA_DIR="$data" "$launcher" corvane >"$tmp/out" 2>&1 || got=$?; } 2>/dev/null
[ "$got" = 139 ] || fail "without --restart: ended with $got, expected 139"
[ "$(cat "$STARTS")" = 1 ] || fail "without --restart: started $(cat "$STARTS") times"

# --- the launcher asked to end (the session ends) ends the program too -------
rm -rf "$data" "$STARTS" "$STARTS.where"
echo wait >"$PLAN"
env -u DISPLAY -u WAYLAND_DISPLAY CORVANE_DATA_DIR="$data" "$launcher" --restart corvane >"$tmp/out" 2>&1 &
launcher_pid=$!
for _ in $(seq 1 100); do
    [ -f "$STARTS" ] && break
    sleep 0.05
done
program_pid=$(pgrep -P "$launcher_pid" || true)
[ -n "$program_pid" ] || fail "asked to end: no program under the launcher"
kill -TERM "$launcher_pid"
got=0
wait "$launcher_pid" || got=$?
[ "$got" = 143 ] || fail "asked to end: the launcher ended with $got, expected 143"
if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    fail "asked to end: the program $program_pid still runs"
    kill -KILL "$program_pid"
fi
[ "$(cat "$STARTS")" = 1 ] || fail "asked to end: started $(cat "$STARTS") times"

# --- usage ------------------------------------------------------------------
got=0
"$launcher" --restart >"$tmp/out" 2>&1 || got=$?
[ "$got" = 2 ] || fail "--restart without a program: ended with $got"
"$launcher" --help | grep -q -- "--restart" || fail "--help does not tell --restart"

exit_if_failed
echo "launcher --restart: all checks passed"
