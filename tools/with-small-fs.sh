#!/usr/bin/env bash
# Runs a command with a small file system of its own: a tmpfs of SIZE
# kibibytes mounted in a private mount namespace, so that a test can fill it
# and meet a real "no space left on device". The mount is seen by the
# command alone and goes away with it. The command finds the mount point in
# CORVANE_SMALL_FS.
#
#   tools/with-small-fs.sh SIZE_KIB COMMAND [ARGS...]
#
# Needs root (or CAP_SYS_ADMIN) and unshare from util-linux; without them
# it fails loudly rather than running the command without its file system.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 SIZE_KIB COMMAND [ARGS...]" >&2
  exit 2
fi
size=$1
shift

if [ "${CORVANE_IN_SMALL_FS:-}" != 1 ]; then
  if ! command -v unshare >/dev/null; then
    echo "with-small-fs: unshare (util-linux) is missing" >&2
    exit 1
  fi
  CORVANE_IN_SMALL_FS=1 exec unshare --mount --propagation private -- "$0" "$size" "$@"
fi

dir=$(mktemp -d /tmp/corvane-smallfs.XXXXXX)
if ! mount -t tmpfs -o "size=${size}k,mode=1777" corvane-smallfs "$dir"; then
  echo "with-small-fs: cannot mount a tmpfs (this needs root or CAP_SYS_ADMIN)" >&2
  rmdir "$dir"
  exit 1
fi
status=0
CORVANE_SMALL_FS="$dir" "$@" || status=$?
umount "$dir" 2>/dev/null || true
rmdir "$dir" 2>/dev/null || true
exit "$status"
