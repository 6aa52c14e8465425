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
