#!/usr/bin/env bash
# Measures the editor against its performance budgets on this machine, under Xvfb when
# there is no display. Usage: scripts/bench.sh [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"
build=${VARNOTH_BUILD:-$here/build}
cmake --build "$build" --target bench >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  . "$here/tests/e2e/xsession.sh"
  trap xs_cleanup EXIT
  xs_start
fi
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)," \
  "Qt $(qtpaths6 --qt-version 2>/dev/null || echo 6), platform ${QT_QPA_PLATFORM:-xcb}"
"$build/bench/varnoth_bench" "$build/bench/bench_startup_probe" \
  "$build/bench/bench_empty_window" "$build/bench/bench_text_window" "$here/examples/demo" \
  "${1:-15}" "$build/app/varnoth"
