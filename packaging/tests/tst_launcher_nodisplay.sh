#!/usr/bin/env bash
# The real corvane under corvane-launcher --restart started before its X
# display exists, as at a login where the desktop comes late: each start
# fails at once, the launcher keeps trying at growing pauses (up to 4 s
# here) past the five quick failures after which it once gave up, and the
# duty log has one line for all those failures. Once an X server comes up on
# that display, corvane shows its window and a "restarted" line follows.
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/testlib.sh"

launched=corvane
source "$(dirname "${BASH_SOURCE[0]}")/launchedprogram.sh"
command -v Xvfb >/dev/null || { echo "FAIL: this test needs Xvfb (package xvfb)" >&2; exit 1; }

data="$tmp/data"
mkdir -p "$data"

# A display number that no X server uses yet: neither its socket nor its
# lock file is there.
display=
for n in $(seq $((300 + $$ % 400)) 999); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=$n
        break
    fi
done
[ -n "$display" ] || { echo "FAIL: no free display number" >&2; exit 1; }

xvfb_pid=
cleanup_more() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}

log="$data/log/$(date +%F).tsv"
# lines OUTCOME: the launcher's lines of the duty log with that outcome.
lines() {
    awk -F'\t' -v outcome="$1" '$5 == outcome && $3 == "corvane" { print $6 }' "$log" 2>/dev/null
}
failed_starts() { grep -c '^corvane-launcher: corvane ended by' "$tmp/launcher.log" || true; }

env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$display" CORVANE_DATA_DIR="$data" \
    CORVANE_RESTART_MAX_PAUSE=4 "$prefix/bin/corvane-launcher" --restart corvane >"$tmp/launcher.log" 2>&1 &
launcher_pid=$!

# --- no display: it fails, and is tried again past five failures ------------
for _ in $(seq 1 900); do
    [ "$(failed_starts)" -ge 6 ] && break
    kill -0 "$launcher_pid" 2>/dev/null || break
    sleep 0.1
done
if ! kill -0 "$launcher_pid" 2>/dev/null; then
    echo "FAIL: the launcher gave up without a display: $(cat "$tmp/launcher.log")" >&2
    launcher_pid=
    exit 1
fi
[ "$(failed_starts)" -ge 6 ] || fail "without a display: $(failed_starts) failed start(s) in 90 s, expected 6"
[ "$(lines crashed | wc -l)" = 1 ] ||
    fail "six failed starts of one kind gave these crashed lines, expected one: $(lines crashed)"
[[ "$(lines crashed)" =~ ^"ended by signal "[0-9]+" ("[A-Z]+"), with no X display :$display yet; started again in 2 s"$ ]] ||
    fail "the crashed line does not name the missing display: $(lines crashed)"

# --- the display comes: corvane comes up -------------------------------------
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
window=
for _ in $(seq 1 600); do
    window=$(DISPLAY=":$display" xdotool search --onlyvisible --name '^星期.*放号程序$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$launcher_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || fail "corvane showed no main window within 60 s of the display: $(tail -n 20 "$tmp/launcher.log")"
for _ in $(seq 1 300); do
    [ -n "$(lines restarted)" ] && break
    sleep 0.1
done
[[ "$(lines restarted)" =~ ^"runs again after "[0-9]+" start(s) that ended within 10 s, the first at " ]] ||
    fail "no restarted line once corvane ran: $(cat "$log" 2>/dev/null)"
[ "$(lines crashed | wc -l)" = 1 ] || fail "crashed lines: $(lines crashed)"

kill -TERM "$launcher_pid"
got=0
wait "$launcher_pid" || got=$?
launcher_pid=
# corvane ends cleanly on TERM, and the launcher with its status.
[ "$got" = 0 ] || fail "asked to end, the launcher ended with $got, expected 0"

exit_if_failed
echo "launcher without a display at first: all checks passed"
