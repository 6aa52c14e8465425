#!/usr/bin/env bash
# Takes the documentation's screenshots of the programs' windows as an
# operator sees them on a desktop: on an X server with a window manager
# (`make screenshots` starts a private Xvfb with openbox), so each picture
# shows the window with its frame and title bar. Each program runs in a
# sample folder of its own, filled with field files beforehand.
#
#   tools/screenshots.sh BIN_DIR OUT_DIR
#
# To add screenshots, write a function like shoot_corvane_main below and add
# its name to `shots`.
set -euo pipefail

bin=$(realpath "${1:?usage: screenshots.sh BIN_DIR OUT_DIR}")
out=$(realpath -m "${2:?usage: screenshots.sh BIN_DIR OUT_DIR}")
mkdir -p "$out"
: "${DISPLAY:?screenshots.sh needs an X server (DISPLAY); run it through tools/test-env.sh --wm}"
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "screenshots: no window manager runs on $DISPLAY; run it through tools/test-env.sh --wm" >&2
  exit 1
fi

work=$(mktemp -d /tmp/corvane-shots.XXXXXX)
pids=()

cleanup() {
  stop_programs
  rm -rf "$work"
}
trap cleanup EXIT

# Sanitizer builds keep caches of the X and font libraries; leak reports from
# them say nothing here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

# --- helpers ---------------------------------------------------------------

# start_program DIR PROGRAM: runs PROGRAM from BIN_DIR with DIR as its
# current directory, in the background.
start_program() {
  (cd "$1" && exec "$bin/$2") >>"$work/$2.log" 2>&1 &
  pids+=($!)
}

stop_programs() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  pids=()
}

# client_window TITLE_REGEX: the id of the first shown window whose whole
# title matches, or nothing. Qt's 1 x 1 helper windows carry the same title
# and are passed over.
client_window() {
  local id size
  for id in $(xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null); do
    size=$(xwininfo -id "$id" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    if [ "$size" != 1x1 ]; then
      echo "$id"
      return
    fi
  done
}

# outer_window ID: the frame the window manager put around the window.
outer_window() {
  local parent root
  parent=$(xwininfo -id "$1" -tree | awk '/Parent window id:/ { print $4 }')
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  if [ "$parent" = "$root" ]; then echo "$1"; else echo "$parent"; fi
}

# geometry ID: "WIDTHxHEIGHT+X+Y" of a window on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
                           /Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h "+" x "+" y }'
}

# wait_window TITLE_REGEX: waits up to 20 s for the window and prints its
# id. Fails with the programs' log when it never appears.
wait_window() {
  local id=
  for _ in $(seq 1 200); do
    id=$(client_window "$1")
    [ -n "$id" ] && break
    sleep 0.1
  done
  if [ -z "$id" ]; then
    echo "screenshots: no window titled /$1/ appeared; the programs said:" >&2
    cat "$work"/*.log >&2 2>/dev/null || true
    return 1
  fi
  echo "$id"
}

# shoot TITLE_REGEX NAME: writes OUT_DIR/NAME.png, the window with its frame
# cut out of a picture of the whole screen.
shoot() {
  local id g
  id=$(wait_window "$1")
  # Give the window a moment to be framed and painted after a change of size.
  sleep 0.8
  g=$(geometry "$(outer_window "$id")")
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "$g" +repage "$out/$2.png"
  echo "screenshots: $out/$2.png ($g)"
}

# click TITLE_REGEX X Y: a left click at X,Y inside the window (below its
# title bar, from the top left corner of the program's own area).
click() {
  local id x y
  id=$(wait_window "$1")
  read -r x y < <(xwininfo -id "$id" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }')
  xdotool mousemove --sync $((x + $2)) $((y + $3)) click 1
  # Park the pointer in a corner so no hover or tooltip shows in a picture.
  sleep 0.2
  xdotool mousemove 0 0
}

# key TITLE_REGEX KEY: a key press in the window, given the focus first.
key() {
  local id
  id=$(wait_window "$1")
  xdotool windowactivate --sync "$id" key "$2"
  sleep 0.3
}

# field_file DIR INDEX WEEKDAY TEXT: one schedule field, written by the
# administrator's tool.
field_file() {
  mkdir -p "$1/setup"
  "$bin/corvanectl" fieldfile write "$1/setup/timer$2_$3.time" "$4"
}

# --- the shots ---------------------------------------------------------------

# The main window, collapsed and then expanded by the menu item "放号时间",
# with today's table holding some times, one time that can never sound, and
# music and news files.
shoot_corvane_main() {
  local dir=$work/corvane-main
  local day=$(( $(date +%w) + 1 )) # 1 = Sunday
  mkdir -p "$dir"
  local -a times=(
    [0]=06:30:00 [1]=13:50:00
    [5]=06:40:00
    [10]=07:20:00
    [15]=07:50:00 [16]=14:20:00
    [20]=11:50:00 [21]=17:40:00
    [25]=12:00:00 [26]=18:00:00
    [30]=22:00:00
    [3]=6:30:00
    [35]=06:35:00 [36]=12:10:00
    [40]=19:00:00
  )
  local i
  for i in "${!times[@]}"; do
    field_file "$dir" "$i" "$day" "${times[$i]}"
  done
  field_file "$dir" 45 "$day" "/home/值班室/音乐/军歌联唱.mp3"
  field_file "$dir" 46 "$day" "/home/值班室/音乐/午休.m3u"
  field_file "$dir" 50 "$day" "/home/值班室/新闻/新闻联播.wav"

  start_program "$dir" corvane
  local title='星期.*放号程序'
  shoot "$title" corvane-main-collapsed
  click "$title" 30 10 # 放号时间
  shoot "$title" corvane-main-expanded
  stop_programs
}

# Qt's own texts in Chinese: the confirmation of manual play (是/否) and the
# file dialog of a music picker, in a folder without a password.
shoot_corvane_dialogs() {
  local dir=$work/corvane-dialogs
  mkdir -p "$dir/音乐"
  touch "$dir/音乐/军歌联唱.mp3" "$dir/音乐/午休.m3u" "$dir/音乐/起床.mid"
  start_program "$dir" corvane
  local title='星期.*放号程序'
  click "$title" 222 10 # 手动: no password, so it unlocks at once
  click "$title" 30 42  # 起床号
  shoot 'Corvane' corvane-manual-confirmation
  key 'Corvane' Escape  # 否
  click "$title" 95 10  # 音乐位置
  click "$title" 30 272 # the picker of 音乐一
  shoot '打开' corvane-file-dialog
  key '打开' Escape
  stop_programs
}

# A second corvane started in a folder where one runs.
shoot_corvane_already_running() {
  local dir=$work/corvane-twice
  mkdir -p "$dir"
  start_program "$dir" corvane
  wait_window '星期.*放号程序' >/dev/null
  start_program "$dir" corvane
  shoot 'Corvane' corvane-already-running
  key 'Corvane' Return
  stop_programs
}

# The recorder window from the menu item "录音", with a confirmed recording
# directory in path.dat.
shoot_recorder() {
  local dir=$work/recorder
  mkdir -p "$dir/录音"
  "$bin/corvanectl" fieldfile write "$dir/path.dat" "$dir/录音"
  start_program "$dir" corvane
  click '星期.*放号程序' 140 10 # 录音
  shoot 'Quenlix' recorder-window
  stop_programs
}

# quenlix on its own, in a folder without path.dat: it shows its default
# directory, the folder news in the home directory.
shoot_quenlix() {
  local dir=$work/quenlix
  mkdir -p "$dir/home"
  (cd "$dir" && HOME=$dir/home exec "$bin/quenlix") >"$work/quenlix.log" 2>&1 &
  pids+=($!)
  shoot 'Quenlix' quenlix
  stop_programs
}

shots=(shoot_corvane_main shoot_corvane_dialogs shoot_corvane_already_running shoot_recorder shoot_quenlix)

for shot in "${shots[@]}"; do
  "$shot"
done

# --- the start-up banner, the About dialog and the duty line ----------------
# corvane_shots (tools/shots/) shows them on this display itself and saves
# what the screen shows: the banner halfway through its slide, the About
# dialog, the message of its system information button, and the main
# window's duty line in each of its states at both heights
# (corvane-duty-STATE-collapsed.png, corvane-duty-STATE-expanded.png).
"$bin/corvane_shots" "$out"
