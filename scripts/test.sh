#!/usr/bin/env bash
# Builds Varnoth and runs every test: once as released, once more under AddressSanitizer
# and UndefinedBehaviorSanitizer. Installs what it needs first.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/build.sh"
echo "== the sources as .clang-format has them"
(cd "$here" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror)
ctest --test-dir "${VARNOTH_BUILD:-$here/build}" --output-on-failure --timeout 300 -j "$(nproc)"

echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
VARNOTH_BUILD="$here/build-sanitize" "$here/scripts/build.sh" -DCMAKE_BUILD_TYPE=Debug \
  -DVARNOTH_SANITIZE=ON
ctest --test-dir "$here/build-sanitize" --output-on-failure --timeout 300 -j "$(nproc)"
