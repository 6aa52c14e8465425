#!/usr/bin/env bash
# The real corvane under corvane-launcher --restart, as the login autostart
# starts it, on the test X server: killed with SIGSEGV it comes back within
# a few seconds in the same data folder, and the duty log says it crashed;
# stopped with SIGSTOP (its event loop stands still) it is ended and comes
# back, and the duty log says it hung; its menu item "退出" ends it for
# good, and the duty log says the operator quit it.
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/testlib.sh"

launched=corvane
source "$(dirname "${BASH_SOURCE[0]}")/launchedprogram.sh"
: "${DISPLAY:?this test needs an X server: run it through tools/test-env.sh --xvfb}"

data="$tmp/值班 data"
mkdir -p "$data"

# wait_window: the geometry WxH+X+Y of corvane's main window (its client
# area, in root coordinates), once it shows (after the start-up banner),
# within 60 s. Found by its title, so a window manager's frame around it
# does not matter.
wait_window() {
    local geometry= id
    for _ in $(seq 1 600); do
        for id in $(xdotool search --onlyvisible --name '^星期.*放号程序$' 2>/dev/null); do
            # xwininfo gives the client's absolute corner also when a
            # window manager has reparented it into a frame.
            geometry=$(xwininfo -id "$id" 2>/dev/null |
                awk -F: '/Absolute upper-left X/{x=$2} /Absolute upper-left Y/{y=$2}
                         /^ *Width/{w=$2} /^ *Height/{h=$2}
                         END { if (w > 1 && h > 1) printf "%dx%d+%d+%d", w, h, x, y }')
            [ -n "$geometry" ] && break
        done
        [ -n "$geometry" ] && break
        sleep 0.1
    done
    echo "$geometry"
}

# A hang is noticed after 20 s without a heartbeat (it beats every 5 s).
hang_seconds=20
start_launcher $hang_seconds
[ -n "$(wait_window)" ] || fail "the first corvane shows no main window"
[ "$(readlink "/proc/$first/cwd")" = "$(cd "$data" && pwd -P)" ] ||
    fail "the first corvane runs in $(readlink "/proc/$first/cwd")"

# --- a crash: back within a few seconds, in the same folder ----------------
kill -SEGV "$first"
second=$(wait_program "$first")
if [ -z "$second" ]; then
    echo "FAIL: corvane did not come back after SIGSEGV: $(cat "$tmp/launcher.log")" >&2
    exit 1
fi
[ "$(readlink "/proc/$second/cwd")" = "$(cd "$data" && pwd -P)" ] ||
    fail "the restarted corvane runs in $(readlink "/proc/$second/cwd")"
[ -n "$(wait_window)" ] || fail "the restarted corvane shows no main window"
log="$data/log/$(date +%F).tsv"
grep -q $'\tcorvane\t-\tcrashed\tended by signal 11 (SEGV); started again in 2 s$' "$log" 2>/dev/null ||
    fail "the duty log holds no crashed line: $(cat "$log" 2>/dev/null)"

# --- a hang: stopped, it is ended and started again ---------------------------
hang "$second" $hang_seconds
[ -n "$(wait_window)" ] || fail "the corvane started after the hang shows no main window"
[ ! -e "/proc/$second" ] || fail "the stopped corvane $second is still there"

# --- 退出: ended for good -----------------------------------------------------
# A click on the menu bar's last item, at the top right of the client area.
# The window is centred just after it shows, and
# the start-up banner may lie over it for a moment: the window is found
# again and the click repeated until the program ends.
click_quit() {
    local g x y width
    g=$(wait_window)
    [ -n "$g" ] || return 0
    x=$(sed -E 's/^([0-9]+)x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\2/' <<<"$g")
    y=$(sed -E 's/^([0-9]+)x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\3/' <<<"$g")
    width=$(sed -E 's/^([0-9]+)x.*/\1/' <<<"$g")
    xdotool mousemove $((x + width - 50)) $((y + 10)) click 1
}
status=
for attempt in $(seq 1 300); do
    if ! kill -0 "$launcher_pid" 2>/dev/null; then
        status=0
        wait "$launcher_pid" || status=$?
        break
    fi
    if [ $((attempt % 20)) = 1 ]; then
        click_quit
    fi
    sleep 0.1
done
if [ -z "$status" ]; then
    fail "退出 did not end corvane and its launcher within 30 s"
elif [ "$status" != 0 ]; then
    fail "after 退出 the launcher ended with $status, expected 0: $(cat "$tmp/launcher.log")"
else
    launcher_pid=
fi
[ "$(grep -c $'\tcrashed\t' "$log" 2>/dev/null)" = 1 ] || fail "退出 was logged as a crash: $(cat "$log")"
[ "$(grep -c $'\t-\t退出\t-\tquit\t' "$log" 2>/dev/null)" = 1 ] || fail "退出 left no quit line: $(cat "$log")"

exit_if_failed
echo "restart of corvane: all checks passed"
