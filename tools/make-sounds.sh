#!/usr/bin/env bash
# Generates the stand-in bugle calls in data/sounds/: eight short phrases, each
# built only from notes a natural bugle in B-flat can play (harmonics 2 to 6
# of B-flat 1, written C4 G4 C5 E5 G5), in a brass-like timbre (a band-limited
# sawtooth with a soft attack, a short release and a little room). They are
# stand-ins until the unit puts its own recordings in their place.
#
#   tools/make-sounds.sh [OUTDIR]        (default: data/sounds)
#
# Each call starts with its first note, without leading silence: a call
# sounds from the first sample its second plays. lame puts its encoder delay
# and padding in the file's LAME header, and GStreamer's MP3 parser cuts them
# off again, so the decoded call starts as the phrase does.
#
# Needs sox, lame and awk. The output is the same on every run.
set -euo pipefail

out=${1:-"$(cd "$(dirname "$0")/.." && pwd)/data/sounds"}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=44100
fundamental=58.27   # B-flat 1; the bugle sounds its harmonics 2..6 (and 8)

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# note HARMONIC BEATS TEMPO FILE: one note, sounding 85 % of its beats.
note() {
  local h=$1 beats=$2 tempo=$3 file=$4
  local slot tone rest freq
  slot=$(calc "60 / $tempo * $beats")
  tone=$(calc "$slot * 0.85")
  rest=$(calc "$slot - $tone")
  freq=$(calc "$fundamental * $h")
  sox -R -q -n -r $rate -c 1 -b 16 "$file" \
    synth "$tone" sawtooth "$freq" \
    lowpass 1800 lowpass 3000 \
    fade q 0.025 "$tone" 0.06 \
    pad 0 "$rest"
}

# phrase NAME TEMPO "H:BEATS H:BEATS ...": a call from its notes (H 0 = rest).
phrase() {
  local name=$1 tempo=$2 notes=$3
  local i=0 files=() h beats f slot
  for n in $notes; do
    h=${n%%:*}
    beats=${n##*:}
    f=$(printf '%s/%s-%03d.wav' "$work" "$name" $i)
    if [ "$h" = 0 ]; then
      slot=$(calc "60 / $tempo * $beats")
      sox -R -q -n -r $rate -c 1 -b 16 "$f" trim 0 "$slot"
    else
      note "$h" "$beats" "$tempo" "$f"
    fi
    files+=("$f")
    i=$((i + 1))
  done
  sox -R -q "${files[@]}" "$work/$name.wav" pad 0 0.4 gain -n -8 reverb 20 50 40 gain -n -3
  lame --quiet --noreplaygain -m m -b 64 "$work/$name.wav" "$out/$name.mp3"
}

# Harmonic numbers: 3 = G4, 4 = C5, 5 = E5, 6 = G5 (written), 2 = C4.
phrase 起床号   132 "3:0.5 3:0.5 4:0.5 4:0.5 5:0.5 5:0.5 6:1 5:0.5 4:0.5 5:0.5 6:0.5 6:2"
phrase 出操号   120 "4:0.5 4:0.5 3:0.5 4:0.5 5:1 4:1 3:0.5 3:0.5 4:2"
phrase 收操号   108 "6:1 5:0.5 4:0.5 5:1 4:0.5 3:0.5 4:2"
phrase 上班号   120 "3:0.5 4:0.5 5:0.5 4:0.5 3:0.5 4:0.5 5:0.5 6:0.5 6:1 4:1"
phrase 休息号    84 "4:1 5:1 6:2 5:1 4:2"
phrase 开饭号   126 "5:0.5 5:0.5 6:0.5 5:0.5 4:1 4:0.5 5:0.5 3:1 4:1.5"
phrase 熄灯号    92 "3:0.75 3:0.25 4:2 3:0.75 4:0.25 5:2 4:0.75 5:0.25 6:1 4:2"
phrase 紧急集合号 160 "4:0.5 5:0.5 6:0.5 4:0.5 5:0.5 6:0.5 4:0.5 5:0.5 6:1 0:0.5 6:0.5 6:0.5 6:2"

echo "wrote $(ls "$out"/*.mp3 | wc -l) files to $out"
