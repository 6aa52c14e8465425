#!/usr/bin/env bash
# Creates the data folder DIR and copies the stand-in bugle sounds into it
# when they are missing there. A file already in DIR is never overwritten:
# it may be the unit's own recording.
set -euo pipefail
dir=${1:?usage: seed-run-dir.sh DIR}
src="$(cd "$(dirname "$0")/.." && pwd)/data/sounds"
mkdir -p "$dir"
shopt -s nullglob
for f in "$src"/*.mp3; do
  [ -e "$dir/$(basename "$f")" ] || cp "$f" "$dir/"
done
