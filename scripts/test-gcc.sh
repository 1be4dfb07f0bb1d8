#!/usr/bin/env bash
# Builds everything with GCC, optimised as scripts/build.sh builds it (RelWithDebInfo, without the
# benchmarks), into build-gcc/ (or $ZEPHSE_GCC_BUILD_DIR) and runs every test there. Exits non-zero
# on any failure. The sanitized clang build of scripts/test.sh is what CI runs; this one catches
# what only GCC's optimiser shows (code that depends on undefined behaviour, GCC-only warnings).
# Run it before landing a change. ZEPHSE_JOBS sets the parallel build and test jobs (default: all
# processors); extra arguments go to ctest (e.g. -L rtl).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --x11  # Xvfb, the X tools and openbox for the display tests
jobs=${ZEPHSE_JOBS:-$(nproc)}
build=${ZEPHSE_GCC_BUILD_DIR:-$root/build-gcc}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHSE_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"
cd "$build"
ctest --output-on-failure --parallel "$jobs" --timeout 900 "$@"
