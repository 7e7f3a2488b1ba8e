#!/usr/bin/env bash
# Builds Varnoth's Debian package into build/ (or $VARNOTH_BUILD) and checks it with
# lintian. Install it with: apt-get install ./build/varnoth_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"
build=${VARNOTH_BUILD:-$here/build}
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls -t "$build"/varnoth_*.deb | head -n 1)
# Errors and warnings fail. (As root, as on a fresh machine, lintian grumbles about it.)
lintian --fail-on error,warning "$package" 2> >(grep -v 'root privileges' >&2)
echo "$package"
