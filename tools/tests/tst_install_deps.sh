#!/usr/bin/env bash
# tools/install-deps.sh against a stand-in dpkg-query and apt-get: which
# package states count as installed, and that apt is only called for the
# packages that are missing.
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/testlib.sh"

script=${CORVANE_SOURCE_DIR:?}/tools/install-deps.sh
mkdir -p "$tmp/bin" "$tmp/status"

# dpkg-query -W -f=FORMAT PACKAGE for the state in $tmp/status/PACKAGE
# ("installed" when no such file): ${db:Status-Status} is that word,
# ${Status} the whole line, "install ok WORD"; "unknown" is a package dpkg
# has never heard of.
cat >"$tmp/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
pkg=${!#}
state=installed
[ -f "$STUB_STATUS/$pkg" ] && state=$(cat "$STUB_STATUS/$pkg")
if [ "$state" = unknown ]; then
  echo "dpkg-query: no packages found matching $pkg" >&2
  exit 1
fi
case "$*" in
  *'${db:Status-Status}'*) printf '%s' "$state" ;;
  *'${Status}'*) printf 'install ok %s' "$state" ;;
  *) exit 2 ;;
esac
STUB
# apt-get and sudo record how they were called.
cat >"$tmp/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STUB_LOG"
STUB
cat >"$tmp/bin/sudo" <<'STUB'
#!/usr/bin/env bash
"$@"
STUB
chmod +x "$tmp/bin/"*

packages=$(sed -n '/^packages=(/,/^)/p' "$script" | grep -v '^ *#' | sed '1d;$d' | tr -s ' \n' '\n' | grep -v '^$')
first=$(head -n1 <<<"$packages")
second=$(sed -n 2p <<<"$packages")
[ -n "$first" ] && [ -n "$second" ] || fail "could not read the package list of $script"

run() {
    : >"$tmp/log"
    PATH="$tmp/bin:$PATH" STUB_STATUS="$tmp/status" STUB_LOG="$tmp/log" bash "$script" >"$tmp/out" 2>&1
}

# state of the first package | state of the second | packages apt must install
while IFS='|' read -r state1 state2 expected; do
    rm -f "$tmp/status/"*
    printf '%s' "$state1" >"$tmp/status/$first"
    printf '%s' "$state2" >"$tmp/status/$second"
    expected=${expected//FIRST/$first}
    expected=${expected//SECOND/$second}
    run || fail "$state1/$state2: install-deps failed: $(cat "$tmp/out")"
    installed=$(grep 'apt-get install' "$tmp/log" | sed 's/.*--no-install-recommends *//' || true)
    if [ "$installed" != "$expected" ]; then
        fail "$state1/$state2: apt installed '$installed', expected '$expected'"
    fi
    if [ -z "$expected" ] && [ -s "$tmp/log" ]; then
        fail "$state1/$state2: apt was called although nothing is missing: $(cat "$tmp/log")"
    fi
done <<'TABLE'
installed|installed|
triggers-pending|triggers-awaited|
not-installed|installed|FIRST
config-files|half-configured|FIRST SECOND
unpacked|triggers-pending|FIRST
unknown|installed|FIRST
TABLE

exit_if_failed
echo "install-deps: all states handled"
