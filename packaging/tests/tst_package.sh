#!/usr/bin/env bash
# The Debian package of this build: it builds, its control data name the
# runtime packages the programs need, and it holds the installed tree below
# /usr with desktop entries that start /usr/bin/corvane-launcher.
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/testlib.sh"

build=${CORVANE_BINARY_DIR:?}
version=${CORVANE_VERSION:?}

# Packaging into a private folder keeps `make package` of the same build
# folder out of the way.
if ! (cd "$build" && cpack -G DEB -B "$tmp/out" --config CPackConfig.cmake) >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    echo "FAIL: cpack -G DEB failed" >&2
    exit 1
fi
debs=("$tmp"/out/corvane_"$version"_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: expected one corvane_${version}_<arch>.deb, found: $(ls "$tmp/out")" >&2
    exit 1
fi
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = corvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Maintainer)" = "Corvane maintainers <corvane@example.org>" ] ||
    fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"

# Each needed package as a dependency of its own, alternatives allowed.
depends=$(field Depends)
info=$(dpkg-deb --info "$deb")
grep -q "^ Depends: " <<<"$info" || fail "dpkg-deb --info lists no Depends"
for need in libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libsodium23 libgstreamer1.0-0 \
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad \
    timgm6mb-soundfont fonts-wqy-microhei qt6-translations-l10n pulseaudio; do
    printf '%s\n' "$depends" | tr ',' '\n' | tr '|' '\n' |
        sed 's/^ *//; s/ .*//' | grep -qx -- "$need" ||
        fail "Depends lacks $need: $depends"
done

# This machine runs the programs, so it satisfies every dependency that
# has no alternative: each names an installed package of a version in range
# (a misspelt name or a wrong version shows here, not on the duty-room PC).
printf '%s\n' "$depends" | tr ',' '\n' | grep -v '|' | sed 's/^ *//; s/[()]//g' >"$tmp/plain"
while read -r name op ver; do
    installed=$(dpkg-query -W -f='${Status} ${Version}\n' "$name" 2>/dev/null |
        sed -n 's/^install ok installed //p' | head -n1 || true)
    if [ -z "$installed" ]; then
        fail "dependency $name is not an installed package on this system"
    elif [ -n "$op" ] && ! dpkg --compare-versions "$installed" "$op" "$ver"; then
        fail "dependency $name ($op $ver) is not met by the installed $installed"
    fi
done <"$tmp/plain"

dpkg-deb --contents "$deb" | awk '{ print $6 }' >"$tmp/contents"
for path in ./usr/bin/corvane ./usr/bin/quenlix ./usr/bin/corvanectl ./usr/bin/corvaned ./usr/bin/corvane-launcher \
    ./usr/lib/systemd/user/corvaned.service ./usr/share/man/man1/corvaned.1.gz \
    ./usr/share/applications/corvane.desktop ./usr/share/applications/quenlix.desktop \
    ./usr/share/icons/hicolor/32x32/apps/corvane.png ./usr/share/icons/hicolor/256x256/apps/quenlix.png \
    ./usr/share/man/man1/corvanectl.1.gz ./usr/share/man/man1/corvane.1.gz ./usr/share/man/man1/quenlix.1.gz \
    ./usr/share/man/man1/corvane-launcher.1.gz ./usr/share/doc/corvane/copyright \
    ./usr/share/doc/corvane/changelog.gz ./usr/share/corvane/sounds/起床号.mp3 \
    ./usr/share/corvane/images/megaphone.bmp; do
    grep -qx -- "$path" "$tmp/contents" || fail "the package lacks $path"
done
if grep -q '^\./usr/local' "$tmp/contents"; then
    fail "the package installs into /usr/local"
fi
if grep -q 'icon-theme.cache\|mimeinfo.cache' "$tmp/contents"; then
    fail "the package carries a desktop cache file that dpkg triggers own"
fi

dpkg-deb -x "$deb" "$tmp/x"
grep -q '^Exec=/usr/bin/corvane-launcher corvane$' "$tmp/x/usr/share/applications/corvane.desktop" ||
    fail "corvane.desktop in the package: $(grep '^Exec' "$tmp/x/usr/share/applications/corvane.desktop")"
grep -q '^Exec=/usr/bin/corvane-launcher quenlix$' "$tmp/x/usr/share/applications/quenlix.desktop" ||
    fail "quenlix.desktop in the package: $(grep '^Exec' "$tmp/x/usr/share/applications/quenlix.desktop")"
# The service's user unit runs the packaged corvaned in ~/Corvane from boot.
grep -qx 'ExecStart=/usr/bin/corvaned --dir %h/Corvane' "$tmp/x/usr/lib/systemd/user/corvaned.service" ||
    fail "corvaned.service in the package: $(grep '^ExecStart' "$tmp/x/usr/lib/systemd/user/corvaned.service")"
grep -qx 'Type=notify' "$tmp/x/usr/lib/systemd/user/corvaned.service" || fail "corvaned.service is not Type=notify"
# Every library a packaged program links directly comes from a package the
# package depends on, so a library linked later cannot go unnoticed.
depnames=$(printf '%s\n' "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//')
for exe in "$tmp"/x/usr/bin/*; do
    head -c4 "$exe" | grep -q ELF || continue
    libs=$(objdump -p "$exe" | awk '$1 == "NEEDED" { print $2 }')
    for lib in $libs; do
        path=$(ldd "$build/bin/$(basename "$exe")" | awk -v l="$lib" '$1 == l { print $3 }')
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null ||
            dpkg -S "${path#/usr}" 2>/dev/null || true)
        owner=${owner%%:*}
        if [ -z "$owner" ]; then
            fail "$(basename "$exe") links $lib ($path), which no package owns"
        elif ! grep -qx -- "$owner" <<<"$depnames"; then
            fail "$(basename "$exe") links $lib of $owner, which is not in Depends"
        fi
    done
done

mode=$(stat -c %a "$tmp/x/usr/bin/corvane-launcher")
[ "$mode" = 755 ] || fail "/usr/bin/corvane-launcher has mode $mode"

# Debian's own checker has nothing to say: no error, no warning. (Running as
# root it warns about that on standard error, which is no finding.)
if ! command -v lintian >/dev/null; then
    fail "lintian is missing: tools/install-deps.sh installs it"
elif ! lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$tmp/lintian.log" 2>"$tmp/lintian.err"; then
    fail "lintian finds errors or warnings in $(basename "$deb"):
$(cat "$tmp/lintian.log" "$tmp/lintian.err")"
fi

exit_if_failed
echo "package: all checks passed ($(basename "$deb"), $(du -k "$deb" | cut -f1) KiB)"
