#!/usr/bin/env bash
# corvane-launcher in an installed-like tree whose corvane and quenlix are
# stand-ins that record the folder they were started in, so no window
# opens: the data folder is created, missing sounds are copied, the user's
# own files are never touched, and both programs see the same folder.
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/testlib.sh"

src=${CORVANE_SOURCE_DIR:?}

expect_file() { # expect_file PATH CONTENT WHAT
    if [ ! -f "$1" ]; then
        fail "$3: $1 is missing"
    elif [ "$(cat "$1")" != "$2" ]; then
        fail "$3: $1 holds '$(cat "$1")', expected '$2'"
    fi
}

# The tree: <prefix>/bin with the launcher and two stand-in programs,
# <prefix>/share/corvane/sounds with three sounds.
prefix="$tmp/prefix with space"
mkdir -p "$prefix/bin" "$prefix/share/corvane/sounds"
cp "$src/packaging/corvane-launcher" "$prefix/bin/"
for p in corvane quenlix; do
    cat >"$prefix/bin/$p" <<EOF
#!/bin/sh
# Stand-in for the window program: records where and how it was started.
printf '%s\n' "\$(pwd -P)" >"\$LAUNCH_LOG"
printf '%s\n' "$p \$#" >>"\$LAUNCH_LOG"
printf '%s\n' "\${QT_QPA_PLATFORM-unset}" >"\$LAUNCH_LOG.platform"
exit \${FAKE_EXIT:-0}
EOF
    chmod +x "$prefix/bin/$p"
done
printf 'stand-in reveille' >"$prefix/share/corvane/sounds/起床号.mp3"
printf 'stand-in lights out' >"$prefix/share/corvane/sounds/熄灯号.mp3"
printf 'stand-in emergency' >"$prefix/share/corvane/sounds/紧急集合号.mp3"
launcher="$prefix/bin/corvane-launcher"
export LAUNCH_LOG="$tmp/launch.log"

run() { # run EXPECTED_STATUS ARGS... (environment as set by the caller)
    local want=$1 got=0
    shift
    rm -f "$LAUNCH_LOG"
    "$@" >"$tmp/out" 2>&1 || got=$?
    if [ "$got" != "$want" ]; then
        fail "'$*' exited with $got, expected $want: $(cat "$tmp/out")"
    fi
}

# --- first start: folder created, every sound copied, program started there
data="$tmp/home dir/nested/Corvane"
run 0 env CORVANE_DATA_DIR="$data" "$launcher" corvane
[ -d "$data" ] || fail "first start: data folder $data not created"
expect_file "$data/起床号.mp3" "stand-in reveille" "first start"
expect_file "$data/熄灯号.mp3" "stand-in lights out" "first start"
expect_file "$data/紧急集合号.mp3" "stand-in emergency" "first start"
expect_file "$LAUNCH_LOG" "$(cd "$data" && pwd -P)
corvane 0" "first start: corvane started in the data folder without arguments"
if ls -A "$data" | grep -q '\.part'; then
    fail "first start: temporary copies left behind: $(ls -A "$data")"
fi

# --- the user's own recording stays, a deleted stand-in comes back ---------
printf "the unit's own reveille" >"$data/起床号.mp3"
rm "$data/熄灯号.mp3"
rm "$data/紧急集合号.mp3"
ln -s /nonexistent/own-emergency.mp3 "$data/紧急集合号.mp3"
touch -d '2001-01-01 00:00' "$data/起床号.mp3"
run 0 env CORVANE_DATA_DIR="$data" "$launcher" quenlix
expect_file "$data/起床号.mp3" "the unit's own reveille" "second start: user's file"
[ "$(stat -c %Y "$data/起床号.mp3")" = "$(date -d '2001-01-01 00:00' +%s)" ] ||
    fail "second start: the user's file was rewritten"
expect_file "$data/熄灯号.mp3" "stand-in lights out" "second start: deleted stand-in"
[ "$(readlink "$data/紧急集合号.mp3")" = /nonexistent/own-emergency.mp3 ] ||
    fail "second start: a dangling link of the user was replaced"
expect_file "$LAUNCH_LOG" "$(cd "$data" && pwd -P)
quenlix 0" "second start: quenlix started in the same folder as corvane"

# --- default folder ~/Corvane ------------------------------------------------
home="$tmp/home"
mkdir -p "$home"
run 0 env -u CORVANE_DATA_DIR HOME="$home" "$launcher" corvane
expect_file "$home/Corvane/起床号.mp3" "stand-in reveille" "default folder"
expect_file "$LAUNCH_LOG" "$(cd "$home/Corvane" && pwd -P)
corvane 0" "default folder: corvane started in ~/Corvane"

# --- started through PATH and through a symbolic link ------------------------
mkdir -p "$tmp/userbin"
ln -s "$launcher" "$tmp/userbin/corvane-launcher"
run 0 env CORVANE_DATA_DIR="$tmp/via-link" PATH="$tmp/userbin:$PATH" corvane-launcher corvane
expect_file "$tmp/via-link/熄灯号.mp3" "stand-in lights out" "through a link on PATH"
expect_file "$LAUNCH_LOG" "$(cd "$tmp/via-link" && pwd -P)
corvane 0" "through a link on PATH"

# --- X11 whenever there is an X display, unless the user chose ------------
run 0 env -u QT_QPA_PLATFORM CORVANE_DATA_DIR="$data" DISPLAY=:7 WAYLAND_DISPLAY=wayland-0 \
    "$launcher" corvane
expect_file "$LAUNCH_LOG.platform" xcb "X display and Wayland"
run 0 env QT_QPA_PLATFORM=wayland CORVANE_DATA_DIR="$data" DISPLAY=:7 "$launcher" corvane
expect_file "$LAUNCH_LOG.platform" wayland "platform chosen by the user"
run 0 env -u QT_QPA_PLATFORM -u DISPLAY CORVANE_DATA_DIR="$data" WAYLAND_DISPLAY=wayland-0 \
    "$launcher" quenlix
expect_file "$LAUNCH_LOG.platform" unset "Wayland only"

# --- the program's exit status is the launcher's --------------------------
run 3 env CORVANE_DATA_DIR="$data" FAKE_EXIT=3 "$launcher" corvane

# --- refusals: nothing is started --------------------------------------------
for args in "" "xterm" "corvane extra" "../corvane"; do
    # shellcheck disable=SC2086 # the words are the arguments
    run 2 env CORVANE_DATA_DIR="$data" "$launcher" $args
    [ ! -e "$LAUNCH_LOG" ] || fail "argument '$args' started a program"
done
touch "$tmp/a-file"
run 1 env CORVANE_DATA_DIR="$tmp/a-file/Corvane" "$launcher" corvane
[ ! -e "$LAUNCH_LOG" ] || fail "a data folder that cannot be made started a program"
grep -q "cannot create the data folder" "$tmp/out" ||
    fail "a data folder that cannot be made gives no message: $(cat "$tmp/out")"
rm "$prefix/bin/quenlix"
run 1 env CORVANE_DATA_DIR="$data" "$launcher" quenlix
grep -q "is not installed" "$tmp/out" ||
    fail "a missing program gives no message: $(cat "$tmp/out")"
run 0 env CORVANE_DATA_DIR="$data" "$launcher" --help
grep -q "CORVANE_DATA_DIR" "$tmp/out" || fail "--help does not name CORVANE_DATA_DIR"

exit_if_failed
echo "launcher: all checks passed"
