#!/usr/bin/env bash
# Configures and builds Varnoth into build/ (or $VARNOTH_BUILD), installing what it needs.
#   build.sh --editor [ARGS]   only the editor and its picture decoder, with only what they
#                              need installed: the demo's quick first build
#   build.sh [ARGS]            everything, tests included
# Other arguments go to CMake's configure step.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
targets=()
if [ "${1:-}" = --editor ]; then
  shift
  "$here/scripts/install-deps.sh" editor
  targets=(--target varnoth varnoth-decode)
else
  "$here/scripts/install-deps.sh"
fi
build=${VARNOTH_BUILD:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
