#!/usr/bin/env bash
# `cmake --install` of this build into a temporary DESTDIR: every file lands
# where the desktop looks for it, the desktop entries validate and start the
# installed launcher, and a second prefix gets entries of its own.
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/testlib.sh"

src=${CORVANE_SOURCE_DIR:?}
build=${CORVANE_BINARY_DIR:?}
version=${CORVANE_VERSION:?}

install_into() { # install_into DESTDIR PREFIX
    if ! DESTDIR=$1 cmake --install "$build" --prefix "$2" >"$tmp/install.log" 2>&1; then
        cat "$tmp/install.log" >&2
        echo "FAIL: cmake --install --prefix $2 failed" >&2
        exit 1
    fi
}

# Each FILE must be installed byte for byte into DIR below the prefix.
expect_as_shipped() { # expect_as_shipped DIR FILE...
    local dir=$1 f
    shift
    for f in "$@"; do
        cmp -s "$f" "$p/$dir/$(basename "$f")" || fail "$dir/$(basename "$f") is not installed as shipped"
    done
}

# Width and height from the IHDR chunk of a PNG file.
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%dx%d\n", $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}

root=$tmp/root
install_into "$root" /usr/local
p=$root/usr/local

# --- programs ---------------------------------------------------------------
for prog in corvane quenlix corvanectl corvaned corvane-launcher; do
    [ -f "$p/bin/$prog" ] && [ -x "$p/bin/$prog" ] || fail "bin/$prog is not installed as a program"
done
cmp -s "$src/packaging/corvane-launcher" "$p/bin/corvane-launcher" ||
    fail "bin/corvane-launcher differs from packaging/corvane-launcher"

# --- stand-in sounds and images, as shipped -------------------------------
shopt -s nullglob
sounds=("$src"/data/sounds/*.mp3)
[ ${#sounds[@]} -ge 8 ] || fail "expected the eight stand-in sounds in data/sounds, found ${#sounds[@]}"
expect_as_shipped share/corvane/sounds "${sounds[@]}"
for name in 起床号 出操号 收操号 上班号 休息号 开饭号 熄灯号 紧急集合号; do
    [ -f "$p/share/corvane/sounds/$name.mp3" ] || fail "share/corvane/sounds/$name.mp3 is missing"
done
images=("$src"/data/images/*.bmp)
[ ${#images[@]} -ge 1 ] || fail "no images in data/images"
expect_as_shipped share/corvane/images "${images[@]}"
stray=$(find "$p/share/corvane" -type f ! -name '*.mp3' ! -name '*.bmp' ! -name '*.png' \
             ! -name '*.ico' ! -name '*.svg' ! -name '*.wav' ! -name '*.mid')
[ -z "$stray" ] || fail "build or source files installed as data: $stray"

# --- icons in the hicolor theme -----------------------------------------
for app in corvane quenlix; do
    for size in 32 48 64 128 256; do
        icon=$p/share/icons/hicolor/${size}x${size}/apps/$app.png
        if [ ! -f "$icon" ]; then
            fail "icon $app at $size px missing: $icon"
        elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
            fail "icon $icon is $(png_size "$icon"), not ${size}x${size}"
        fi
    done
done

# --- desktop entries ------------------------------------------------------
for app in corvane quenlix; do
    entry=$p/share/applications/$app.desktop
    if [ ! -f "$entry" ]; then
        fail "share/applications/$app.desktop missing"
        continue
    fi
    if ! desktop-file-validate "$entry" >"$tmp/validate" 2>&1 ||
        grep -E -q "error|warning" "$tmp/validate"; then
        fail "$app.desktop does not validate: $(cat "$tmp/validate")"
    fi
    value() { sed -n "s/^$1=//p" "$entry"; }
    [ "$(value Exec)" = "/usr/local/bin/corvane-launcher $app" ] ||
        fail "$app.desktop: Exec=$(value Exec)"
    [ -x "$root$(value Exec | cut -d' ' -f1)" ] ||
        fail "$app.desktop: Exec names a launcher that is not installed"
    [ "$(value Icon)" = "$app" ] || fail "$app.desktop: Icon=$(value Icon)"
    [ -f "$p/share/icons/hicolor/32x32/apps/$(value Icon).png" ] ||
        fail "$app.desktop: no icon of its Icon name"
    [ -n "$(value 'Name\[zh_CN\]')" ] || fail "$app.desktop has no Chinese name"
    [ -n "$(value Comment)" ] || fail "$app.desktop has no Comment"
    value Categories | grep -q '^AudioVideo;Audio;' || fail "$app.desktop: Categories=$(value Categories)"
done
grep -q '^Name=Corvane$' "$p/share/applications/corvane.desktop" || fail "corvane.desktop: Name is not Corvane"
grep -q '^Name=Quenlix$' "$p/share/applications/quenlix.desktop" || fail "quenlix.desktop: Name is not Quenlix"

# --- manual pages -----------------------------------------------------------
for page in corvane quenlix corvanectl corvaned corvane-launcher; do
    man=$p/share/man/man1/$page.1.gz
    if [ ! -f "$man" ]; then
        fail "share/man/man1/$page.1.gz missing"
    elif ! zgrep -q '^\.SH NAME' "$man"; then
        fail "$page.1.gz is not a manual page"
    fi
done
if [ -f "$p/share/man/man1/corvanectl.1.gz" ]; then
    for c in show export import copy-day check log dates password autostart service; do
        zgrep -q "^\.SS $c\$" "$p/share/man/man1/corvanectl.1.gz" ||
            fail "corvanectl.1 does not describe the command $c"
    done
fi

# --- the service's user unit ---------------------------------------------------
unit=$p/lib/systemd/user/corvaned.service
if [ ! -f "$unit" ]; then
    fail "lib/systemd/user/corvaned.service is not installed"
else
    grep -qx "ExecStart=/usr/local/bin/corvaned --dir %h/Corvane" "$unit" ||
        fail "the unit does not run the installed corvaned: $(grep '^ExecStart' "$unit")"
    for line in Type=notify Restart=always WatchdogSec=30 WantedBy=default.target; do
        grep -qx "$line" "$unit" || fail "the unit lacks $line"
    done
fi

# --- licence and changelog ---------------------------------------------------
doc=$p/share/doc/corvane
[ -f "$doc/copyright" ] || fail "share/doc/corvane/copyright missing"
grep -q '^License: GPL-3.0-or-later$' "$doc/copyright" 2>/dev/null ||
    fail "share/doc/corvane/copyright does not name GPL-3.0-or-later"
zcat "$doc/changelog.gz" 2>/dev/null | head -n 1 | grep -q "^corvane ($version) " ||
    fail "share/doc/corvane/changelog.gz does not start with version $version"

# --- the installed launcher finds the installed sounds ---------------------
# corvane itself is swapped for a stand-in in this throw-away tree, so no
# window opens.
printf '#!/bin/sh\npwd -P >"%s"\n' "$tmp/started-in" >"$p/bin/corvane"
if ! CORVANE_DATA_DIR="$tmp/data" "$p/bin/corvane-launcher" corvane >"$tmp/launch.log" 2>&1; then
    fail "the installed launcher failed: $(cat "$tmp/launch.log")"
fi
[ "$(cat "$tmp/started-in" 2>/dev/null)" = "$(cd "$tmp/data" 2>/dev/null && pwd -P)" ] ||
    fail "the installed launcher did not start corvane in its data folder"
for f in "${sounds[@]}"; do
    cmp -s "$f" "$tmp/data/$(basename "$f")" ||
        fail "the installed launcher did not copy $(basename "$f") into the data folder"
done

# --- nothing outside the prefix, and another prefix gets its own Exec -----
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 2 ! -path ./usr ! -path ./usr/local)
[ -z "$outside" ] || fail "files installed outside the prefix: $outside"
root2=$tmp/root2
install_into "$root2" /opt/corvane
grep -q '^Exec=/opt/corvane/bin/corvane-launcher corvane$' \
    "$root2/opt/corvane/share/applications/corvane.desktop" ||
    fail "an install to /opt/corvane does not start /opt/corvane/bin/corvane-launcher"
grep -q '^Exec=/usr/local/bin/corvane-launcher corvane$' "$p/share/applications/corvane.desktop" ||
    fail "a second install changed the entries of the first"

exit_if_failed
echo "install layout: all checks passed"
