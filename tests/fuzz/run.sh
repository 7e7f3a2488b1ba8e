#!/usr/bin/env bash
# Builds the players.dat fuzzer (the CMake option VARNOTH_FUZZ, with clang) from the same
# sources as the program, and runs it on a copy of the seed corpus.
#   tests/fuzz/run.sh SECONDS            (a short run, as in the tests)
#   tests/fuzz/run.sh 0 -runs=10000000   (a long run: ten million executions)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
seconds=${1:-20}
shift || true
build=${VARNOTH_FUZZ_BUILD:-$top/build-fuzz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cxx=$(command -v clang++-14 || command -v clang++)
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNOTH_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target fuzz_rosterfile >/dev/null
cp -r "$here/corpus" "$work/corpus"
limit=()
[ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
"$build/tests/fuzz/fuzz_rosterfile" "${limit[@]}" -timeout=5 -rss_limit_mb=1024 -max_len=8192 \
  "$@" "$work/corpus"
