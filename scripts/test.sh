#!/usr/bin/env bash
# Builds Varnoth and runs every test, installing what it needs first.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"
build=${VARNOTH_BUILD:-$here/build}
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)"
