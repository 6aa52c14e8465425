#!/usr/bin/env bash
# Runs a command inside a private headless environment: its own PulseAudio
# daemon (a null sink whose monitor is remapped into a normal capture source,
# so what plays is what records) and, with --xvfb, its own X server; --wm
# also runs the openbox window manager on that X server (implies --xvfb), so
# windows get frames, title bars and real focus as on a desktop.
# Everything it starts is stopped again when the command ends, whatever its
# exit status. Several of these may run side by side: each has its own
# socket and runtime folder.
#
#   tools/test-env.sh [--xvfb] [--wm] COMMAND [ARGS...]
set -uo pipefail

want_xvfb=0
want_wm=0
while [ $# -gt 0 ]; do
  case "$1" in
    --xvfb) want_xvfb=1; shift ;;
    --wm) want_xvfb=1; want_wm=1; shift ;;
    *) break ;;
  esac
done

dir=$(mktemp -d /tmp/corvane-env.XXXXXX)
chmod 700 "$dir"
xvfb_pid=
wm_pid=
watch_pid=

# Everything that explains a failed run: the sound server's own output, the
# X server's and openbox's, and the environment's record of when the sound
# server started, was stopped by a test or ended by itself.
logs="pulse.log events.log xvfb.log openbox.log"

keep_logs() {
  local kept
  kept=$(mktemp -d "${CORVANE_TEST_LOGS:-/tmp}/corvane-env-logs.XXXXXX") || return
  for f in $logs; do
    [ -f "$dir/$f" ] && cp "$dir/$f" "$kept/"
  done
  echo "test-env: the command failed; the environment's logs are kept in $kept" >&2
  for f in events.log pulse.log xvfb.log openbox.log; do
    [ -s "$dir/$f" ] || continue
    echo "test-env: last lines of $f:" >&2
    tail -n 25 "$dir/$f" | sed 's/^/  | /' >&2
  done
}

cleanup() {
  local status=$?
  if [ -n "$watch_pid" ]; then kill "$watch_pid" 2>/dev/null; wait "$watch_pid" 2>/dev/null; fi
  if [ "$status" != 0 ]; then keep_logs; fi
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  local pid=
  if [ -f "$dir/pulse.pid" ]; then
    pid=$(cat "$dir/pulse.pid")
  fi
  if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
    # Wait until the daemon is gone: it removes its runtime files on the way out.
    for _ in $(seq 1 40); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
  fi
  rm -rf "$dir"
  exit "$status"
}
trap cleanup EXIT

cat > "$dir/config.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=nullsink norewinds=1 rate=48000 channels=2
load-module module-remap-source master=nullsink.monitor source_name=loopmic
set-default-sink nullsink
set-default-source loopmic
PA

export XDG_RUNTIME_DIR="$dir/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$dir/native"
export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
export HOME_FOR_PULSE="$dir"
# Tests that stop and start the sound server write what they did here, and
# a test that finds no server reads it to say why (tests/support/soundserver.cpp).
export CORVANE_TEST_ENV_EVENTS="$dir/events.log"
export CORVANE_TEST_ENV_PULSE_LOG="$dir/pulse.log"

# The one way the environment's sound server is started, at first and by
# tests that restart it: in a session of its own (so it outlives the process
# that started it), its whole output appended to pulse.log.
# - No shared memory with its clients: after the tests had restarted the
#   server a few times, PulseAudio 16.1 logged "Cannot send block reference
#   with non-registered memfd ID" and later aborted in its null sink's thread
#   ("Assertion 'pa_atomic_load(&b->pool->stat.n_imported) > 0' failed" in
#   memblock.c), and every later test found no server. Without shared memory
#   the samples go over the socket and no block is imported.
# - No CPU limiter: by default PulseAudio kills itself, printing only to a
#   standard error that a daemon has closed, when it uses more than 70 % of
#   a core for 10 s.
cat > "$dir/start-pulse" <<SH
#!/bin/sh
setsid pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n -F "$dir/config.pa" \\
  --realtime=no --high-priority=no --no-cpu-limit=yes --disable-shm=yes --use-pid-file=yes \\
  --log-target=stderr </dev/null >>"$dir/pulse.log" 2>&1 &
for _ in \$(seq 1 200); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
pactl info >/dev/null 2>&1 || exit 1
cp "\$XDG_RUNTIME_DIR/pulse/pid" "$dir/pulse.pid"
echo "\$(date +%T.%3N) the sound server runs (pid \$(cat "$dir/pulse.pid"))" >>"$dir/events.log"
SH
chmod +x "$dir/start-pulse"
export CORVANE_TEST_ENV_START_PULSE="$dir/start-pulse"

if ! "$dir/start-pulse"; then
  echo "test-env: the PulseAudio server did not start; its log:" >&2
  cat "$dir/pulse.log" >&2 2>/dev/null
  exit 1
fi

# Notes the moment the server ends by itself, or is ended by anything but
# this script, in events.log (a test that restarts it notes that too).
watch_sound_server() {
  local seen= pid= socket=yes
  while :; do
    pid=
    read -r pid 2>/dev/null <"$dir/pulse.pid"
    if [ -n "$pid" ] && [ "$pid" != "$seen" ]; then
      if ! kill -0 "$pid" 2>/dev/null; then
        echo "$(date +%T.%3N) the sound server (pid $pid) has ended" >>"$dir/events.log"
        seen=$pid
      fi
    fi
    # A server that runs on with its socket gone (removed by a server that
    # ended after it started) answers no one: noted once each way.
    if [ -S "$dir/native" ]; then
      [ "$socket" = no ] && echo "$(date +%T.%3N) the sound server's socket is there again" >>"$dir/events.log"
      socket=yes
    elif [ "$socket" = yes ]; then
      echo "$(date +%T.%3N) the sound server's socket $dir/native is gone" >>"$dir/events.log"
      socket=no
    fi
    sleep 0.5
  done
}
watch_sound_server &
watch_pid=$!

if [ "$want_xvfb" = 1 ]; then
  # Xvfb picks a free display number itself and writes it to the fd, so
  # environments started side by side never race for the same number.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$dir/display" ]; then
    echo "test-env: the X server did not start; its log:" >&2
    cat "$dir/xvfb.log" >&2 2>/dev/null
    exit 1
  fi
  export DISPLAY=":$(tr -dc 0-9 <"$dir/display")"
  for _ in $(seq 1 400); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
  done
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "test-env: the X server on $DISPLAY does not answer; its log:" >&2
    cat "$dir/xvfb.log" >&2 2>/dev/null
    exit 1
  fi
fi

# A window manager announces itself on the root window (EWMH); the window
# tests and the screenshots wait for that.
wm_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

if [ "$want_wm" = 1 ]; then
  # Openbox's own configuration, no session manager, no autostart scripts.
  # On a busy machine its first connection can fail; it is tried again.
  for _ in 1 2 3; do
    openbox --sm-disable >>"$dir/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 200); do
      wm_ready && break
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.05
    done
    wm_ready && break
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
    wm_pid=
    sleep 0.5
  done
  if ! wm_ready; then
    echo "test-env: openbox did not start on $DISPLAY; its log:" >&2
    cat "$dir/openbox.log" >&2 2>/dev/null
    exit 1
  fi
fi

"$@"
