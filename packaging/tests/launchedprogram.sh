# Sourced, after tests/support/testlib.sh, by the tests that run a real program of the
# system under corvane-launcher --restart; $launched names that program
# (corvane, quenlix). Gives an installed-like tree in $prefix (the launcher
# beside the built program), a sanitizer build that dies of a signal as the
# release build does, and a cleanup that ends the launcher ($launcher_pid,
# set by the test once it starts it) and its program, runs cleanup_more
# (which a test may define again) and removes $tmp.

src=${CORVANE_SOURCE_DIR:?}
build=${CORVANE_BINARY_DIR:?}
: "${launched:?name the program in launched before sourcing}"

prefix="$tmp/prefix"
mkdir -p "$prefix/bin"
cp "$src/packaging/corvane-launcher" "$prefix/bin/"
ln -s "$build/bin/$launched" "$prefix/bin/$launched"
# A killed sanitizer build must die of the signal as the release build
# does, not report it and exit; and no core files.
export ASAN_OPTIONS=detect_leaks=0:handle_segv=0
ulimit -c 0

launcher_pid=
cleanup_more() { :; }
cleanup() {
    if [ -n "$launcher_pid" ]; then
        pkill -KILL -P "$launcher_pid" 2>/dev/null || true
        kill -KILL "$launcher_pid" 2>/dev/null || true
    fi
    cleanup_more
    rm -rf "$tmp"
}
trap cleanup EXIT

# The program the launcher runs now; empty when none.
program() { pgrep -P "$launcher_pid" -x "$launched" || true; }

# wait_program NOT_PID: waits up to 60 s for a program other than NOT_PID
# under the launcher, and prints its pid; nothing when none came or the
# launcher ended.
wait_program() {
    local pid=
    for _ in $(seq 1 600); do
        pid=$(program)
        [ -n "$pid" ] && [ "$pid" != "$1" ] && break
        pid=
        kill -0 "$launcher_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "$pid"
}

# start_launcher HANG_SECONDS: starts corvane-launcher --restart $launched
# in the data folder $data (a hang noticed after HANG_SECONDS without a
# heartbeat), its output in $tmp/launcher.log, and waits for the program it
# starts, whose pid it puts in $first; the test fails at once without one.
start_launcher() {
    CORVANE_DATA_DIR="$data" CORVANE_HANG_SECONDS=$1 \
        "$prefix/bin/corvane-launcher" --restart "$launched" >"$tmp/launcher.log" 2>&1 &
    launcher_pid=$!
    first=$(wait_program "")
    if [ -z "$first" ]; then
        echo "FAIL: $launched did not start: $(cat "$tmp/launcher.log")" >&2
        exit 1
    fi
}

# hang PID HANG_SECONDS: stops the program PID (SIGSTOP: its event loop
# stands still) and waits until the launcher has ended it and started
# another, whose pid it puts in $restarted (the test fails at once without
# one); today's duty log must say that PID hung.
hang() {
    kill -STOP "$1"
    restarted=$(wait_program "$1")
    if [ -z "$restarted" ]; then
        echo "FAIL: a stopped $launched was not started again: $(cat "$tmp/launcher.log")" >&2
        kill -KILL "$1" 2>/dev/null || true
        exit 1
    fi
    local log hung
    log="$data/log/$(date +%F).tsv"
    hung="gave no sign of life for $2 s (its event loop stood still): killed (KILL) when TERM had not ended it within 5 s; started again in 2 s"
    grep -qF $'\t'"$launched"$'\t-\thung\t'"$hung" "$log" 2>/dev/null ||
        fail "the duty log holds no hung line of $launched: $(cat "$log" 2>/dev/null)"
}
