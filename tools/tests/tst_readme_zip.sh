#!/usr/bin/env bash
# The README's recipe for unpacking a zip made on a Chinese Windows
# ("Moving from the old PC", step 4), run exactly as the README gives it on
# such a zip: names stored in GBK, made on MS-DOS, without the UTF-8 flag.
# The names must come out as the old PC showed them.
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/testlib.sh"

readme=${CORVANE_SOURCE_DIR:?}/README.md

# The indented command block that follows the step's heading.
recipe=$(awk '
    /\*\*Names from a zip made on Chinese Windows\.\*\*/ { step = 1; next }
    step && /^       [^ ]/ { inblock = 1; sub(/^       /, ""); print; next }
    step && inblock { exit }
' "$readme")
[ -n "$recipe" ] || { echo "FAIL: no command block under step 4 of $readme" >&2; exit 1; }
echo "recipe:"
printf '    %s\n' "$recipe"

# The zip as the old PC's Windows wrote it. Python's zipfile would store a
# name that is not ASCII as UTF-8 and set the UTF-8 flag; this one writes
# the GBK bytes as they are. One entry carries the UTF-8 flag, as 7-Zip
# writes a name its code page cannot hold: it must stay right too.
export HOME=$tmp/home
mkdir -p "$HOME"
python3 - "$HOME/old-pc.zip" <<'PY'
import sys, zipfile

class WindowsName(zipfile.ZipInfo):
    """A name stored as a Chinese Windows stores it: GBK, no UTF-8 flag."""
    def _encodeFilenameFlags(self):
        return self.filename.encode('gbk'), self.flag_bits & ~0x800

entries = [
    ('起床号.mp3', b'reveille'),
    ('音乐/国歌.mp3', b'anthem'),
    ('音乐/军歌联唱.MP3', b'medley'),
    ('新闻/午间新闻.m3u', b'D:\\\xd2\xf4\xc0\xd6\\\xb9\xfa\xb8\xe8.mp3\r\n'),
    ('setup/timer1_1.time', b'06:30:00'),
]
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as archive:
    for name, data in entries:
        info = WindowsName(name, date_time=(2019, 6, 1, 8, 0, 0))
        info.create_system = 0  # MS-DOS
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, data)
    utf8 = zipfile.ZipInfo('音乐/€ 欧元.mp3', date_time=(2019, 6, 1, 8, 0, 0))
    utf8.create_system = 0
    archive.writestr(utf8, b'euro')
PY

# The fault this recipe avoids: Debian's unzip turns these names into
# code page 437 ("╣·╕Φ.mp3"). Checked where unzip is installed, so the
# zip is known to be one that breaks it.
if command -v unzip >/dev/null; then
    mkdir "$tmp/unzip"
    (cd "$tmp/unzip" && unzip -q "$HOME/old-pc.zip") || true
    if [ -e "$tmp/unzip/音乐/国歌.mp3" ]; then
        fail "unzip unpacked the GBK names right: the zip is not one made on a Chinese Windows"
    fi
fi

# In the plain C locale, the hardest case: a shell whose locale is not
# UTF-8 must still get UTF-8 names.
(cd "$HOME" && env -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES bash -euo pipefail -c "$recipe") ||
    fail "the recipe failed"

expect() { # PATH CONTENT
    local path=$HOME/old-pc/$1
    if [ ! -f "$path" ]; then
        fail "$1 is missing; unpacked: $(cd "$HOME/old-pc" 2>/dev/null && find . -type f | LC_ALL=C sort | tr '\n' ' ')"
    elif [ "$(cat "$path")" != "$2" ]; then
        fail "$1 holds $(cat "$path" | od -c | head -2)"
    fi
}
expect 起床号.mp3 reveille
expect 音乐/国歌.mp3 anthem
expect 音乐/军歌联唱.MP3 medley
expect 'setup/timer1_1.time' 06:30:00
expect '音乐/€ 欧元.mp3' euro
# File contents are not names: the playlist keeps its GBK bytes, which
# corvane reads as they are.
if ! cmp -s "$HOME/old-pc/新闻/午间新闻.m3u" <(printf 'D:\\\xd2\xf4\xc0\xd6\\\xb9\xfa\xb8\xe8.mp3\r\n'); then
    fail "the playlist's bytes changed"
fi
count=$(find "$HOME/old-pc" -type f | wc -l)
[ "$count" -eq 6 ] || fail "$count files unpacked, not 6"

exit_if_failed
echo "PASS: the README's recipe unpacks GBK names right"
