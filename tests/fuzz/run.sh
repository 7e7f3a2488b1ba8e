#!/usr/bin/env bash
# Builds the players.dat fuzzer with clang and runs it on a copy of the seed corpus.
#   tests/fuzz/run.sh SECONDS            (a short run, as in the tests)
#   tests/fuzz/run.sh 0 -runs=10000000   (a long run: ten million executions)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
seconds=${1:-20}
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$top" "$here/fuzz_rosterfile.cpp" "$top"/roster/{FileError,FileOps,PlayerRoster,RosterFile}.cpp \
  -o "$work/fuzz_rosterfile"
cp -r "$here/corpus" "$work/corpus"
limit=()
[ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
"$work/fuzz_rosterfile" "${limit[@]}" -timeout=5 -rss_limit_mb=1024 -max_len=8192 "$@" "$work/corpus"
