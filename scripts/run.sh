#!/usr/bin/env bash
# Sets up the machine, builds ZEPHSE and starts the editor. Arguments go to zephse.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${ZEPHSE_BUILD_DIR:-$root/build}
# Only the program: the tests and benchmarks are the other scripts' business.
ZEPHSE_BUILD_DIR=$build ZEPHSE_BUILD_TARGETS=zephse "$root/scripts/build.sh" >/dev/null
# The editor shows its window on the desktop's display: without one there is nothing to run, but
# the set-up and the build above have shown whether this machine builds ZEPHSE.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${ZEPHSE_BACKEND:-}" ]; then
  echo "run.sh: ZEPHSE is built ($build/src/app/zephse), but no display is available" \
    "(DISPLAY/WAYLAND_DISPLAY not set): zephse needs a desktop session to show its window." \
    "The tests run without one: scripts/test.sh" >&2
  exit 1
fi
exec "$build/src/app/zephse" "$@"
