#!/usr/bin/env bash
# Takes the documentation's screenshots of the programs' windows. It needs an
# X server without a window manager (`make screenshots` starts a private
# Xvfb), so a window's outer size is its own size and nothing else draws on
# the screen. Each program runs in a sample folder of its own, filled with
# field files beforehand.
#
#   tools/screenshots.sh BIN_DIR OUT_DIR
#
# To add screenshots, write a function like shoot_corvane_main below and add
# its name to `shots`.
set -euo pipefail

bin=$(realpath "${1:?usage: screenshots.sh BIN_DIR OUT_DIR}")
out=$(realpath -m "${2:?usage: screenshots.sh BIN_DIR OUT_DIR}")
mkdir -p "$out"
: "${DISPLAY:?screenshots.sh needs an X server (DISPLAY); run it through tools/test-env.sh --xvfb}"

work=$(mktemp -d /tmp/corvane-shots.XXXXXX)
program_pid=

cleanup() {
  stop_program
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
  (cd "$1" && exec "$bin/$2") >"$work/$2.log" 2>&1 &
  program_pid=$!
}

stop_program() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
  fi
}

# window_geometry TITLE_REGEX: prints "WIDTHxHEIGHT+X+Y" of the first mapped
# top-level window whose title matches, or nothing. Qt's 1 x 1 helper
# windows carry the same title and are passed over.
window_geometry() {
  xwininfo -root -children 2>/dev/null |
    grep -E "^ +0x[0-9a-f]+ \"($1)\"" |
    grep -vE ' 1x1\+' |
    head -n 1 |
    sed -E 's/.* ([0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+) +\+-?[0-9]+\+-?[0-9]+$/\1/'
}

# wait_window TITLE_REGEX: waits up to 20 s for the window, then prints its
# geometry. Fails with the program's log when it never appears.
wait_window() {
  local geometry=
  for _ in $(seq 1 200); do
    geometry=$(window_geometry "$1")
    [ -n "$geometry" ] && break
    if [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if [ -z "$geometry" ]; then
    echo "screenshots: no window titled /$1/ appeared; the program said:" >&2
    cat "$work"/*.log >&2 2>/dev/null || true
    return 1
  fi
  echo "$geometry"
}

# shoot TITLE_REGEX NAME: writes OUT_DIR/NAME.png, the window cut out of a
# picture of the whole screen.
shoot() {
  local geometry
  geometry=$(wait_window "$1")
  # Give the window a moment to paint after a change of size.
  sleep 0.7
  geometry=$(wait_window "$1")
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "$geometry" +repage "$out/$2.png"
  echo "screenshots: $out/$2.png ($geometry)"
}

# click TITLE_REGEX X Y: a left click at X,Y inside the window.
click() {
  local geometry x y
  geometry=$(wait_window "$1")
  x=$(echo "$geometry" | sed -E 's/^[0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\1/')
  y=$(echo "$geometry" | sed -E 's/^[0-9]+x[0-9]+\+(-?[0-9]+)\+(-?[0-9]+)$/\2/')
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
  # Park the pointer in a corner so no hover or tooltip shows in a picture.
  sleep 0.2
  xdotool mousemove 0 0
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
  local title='星期.放号程序'
  shoot "$title" corvane-main-collapsed
  click "$title" 30 10 # 放号时间
  shoot "$title" corvane-main-expanded
  stop_program
}

# The recorder window from the menu item "录音", with a confirmed recording
# directory in path.dat.
shoot_recorder() {
  local dir=$work/recorder
  mkdir -p "$dir/录音"
  "$bin/corvanectl" fieldfile write "$dir/path.dat" "$dir/录音"
  start_program "$dir" corvane
  click '星期.放号程序' 140 10 # 录音
  shoot 'Quenlix' recorder-window
  stop_program
}

# quenlix on its own, in a folder without path.dat: it shows its default
# directory, the folder news in the home directory.
shoot_quenlix() {
  local dir=$work/quenlix
  mkdir -p "$dir/home"
  (cd "$dir" && HOME=$dir/home exec "$bin/quenlix") >"$work/quenlix.log" 2>&1 &
  program_pid=$!
  shoot 'Quenlix' quenlix
  stop_program
}

shots=(shoot_corvane_main shoot_recorder shoot_quenlix)

for shot in "${shots[@]}"; do
  "$shot"
done

# --- the start-up banner and the About dialog --------------------------------
# corvane_shots (tools/shots/) shows them on this display itself and saves
# what the screen shows: the banner halfway through its slide, the About
# dialog, and the message of its system information button.
"$bin/corvane_shots" "$out"
