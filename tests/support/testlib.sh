# Sourced by the shell tests (packaging/tests, tools/tests): strict mode, a
# private temporary folder ($tmp, removed on exit) and a count of failed
# checks.
set -euo pipefail

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Ends the test with status 1 when any check failed.
exit_if_failed() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
}
