#!/usr/bin/env bash
# scripts/run.sh without a display: it sets up and builds first, then says that nothing can be
# shown. The set-up and build scripts are stand-ins that record their calls.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cp "$root/scripts/run.sh" "$work/scripts/"
for step in setup build; do
  printf '#!/bin/sh\necho %s >> "%s/calls"\n' "$step" "$work" > "$work/scripts/$step.sh"
  chmod +x "$work/scripts/$step.sh"
done
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u ZEPHSE_BACKEND "$work/scripts/run.sh" 2> "$work/err" || status=$?
fail() { echo "run-script: $*" >&2; exit 1; }
[ "$status" -ne 0 ] || fail "run.sh succeeded without a display"
[ "$(cat "$work/calls" 2>/dev/null | tr '\n' ' ')" = "setup build " ] || fail "set-up and build did not run first"
grep -q "no display is available" "$work/err" || fail "no word about the display: $(cat "$work/err")"
