#!/usr/bin/env bash
# The Debian package, as a user gets it: built by CPack from this build, checked by lintian,
# installed with apt-get, the installed program run on a copy of the demo game through
# its folder argument, then removed. Needs root and a machine without varnoth installed;
# skipped (status 77) otherwise. Usage: package_test.sh BUILD DEMO
set -uo pipefail
build=$(realpath "$1")
demo=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
  echo "SKIP: installing a package needs root and apt-get"
  exit 77
fi
if dpkg-query -W -f='${Status}' varnoth 2>/dev/null | grep -q 'ok installed'; then
  echo "SKIP: varnoth is installed on this machine already; this test leaves it alone"
  exit 77
fi

. "$here/xsession.sh"
. "$here/places.sh"
. "$here/checks.sh"
# Readable by apt's unprivileged download user, as a package anywhere would be.
scratch=$(mktemp -d /tmp/varnoth-package.XXXXXX)
chmod 755 "$scratch"
installed=no
cleanup() {
  xs_cleanup
  [ $installed = yes ] && apt-get remove -y -qq --purge varnoth >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

# 1. Build and check the package.
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1)
check "cpack -G DEB makes a package" test $? = 0
package=$(ls "$scratch"/out/varnoth_*.deb 2>/dev/null | head -n 1)
[ -n "$package" ] || { cat "$scratch/cpack.log" >&2; exit 1; }
chmod 644 "$package"
depends=$(dpkg-deb -f "$package" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
  check "Depends names $library, from the linked libraries" grep -q "$library" <<<"$depends"
done
recommends=$(dpkg-deb -f "$package" Recommends)
for plugins in qt6-wayland qt6-qpa-plugins; do
  check "Recommends names $plugins, the window-system plugins no linked library brings" \
    grep -qw "$plugins" <<<"$recommends"
done
lintian --fail-on error,warning "$package" >"$scratch/lintian.log" 2>&1
status=$?
check "lintian finds no error or warning (status $status)" test $status = 0
grep -v 'root privileges' "$scratch/lintian.log" >&2

# 2. Install it.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >"$scratch/apt.log" 2>&1
status=$?
check "apt-get installs the package (status $status)" test $status = 0
[ $status = 0 ] && installed=yes || cat "$scratch/apt.log" >&2
check "varnoth is on the PATH" test "$(command -v varnoth)" = /usr/bin/varnoth
check "the installed program knows its version" \
  bash -c "varnoth --version | grep -qx 'Varnoth $(dpkg-deb -f "$package" Version)'"
check "the menu entry is installed" test -f /usr/share/applications/org.varnoth.varnoth.desktop
check "the icon is installed" test -f /usr/share/icons/hicolor/48x48/apps/org.varnoth.varnoth.png
check "the man page is installed" bash -c "man -w varnoth | grep -q '/usr/share/man/man1/varnoth.1.gz'"
check "the metainfo is installed" test -f /usr/share/metainfo/org.varnoth.varnoth.metainfo.xml
check "the picture decoder is installed where a package keeps its own programs" \
  test -x /usr/libexec/varnoth/varnoth-decode
check "the program carries no run path of its own" \
  bash -c "! readelf -d /usr/bin/varnoth | grep -qE 'R(UN)?PATH'"

# 3. The installed program on a copy of the demo game, through the folder argument.
export XDG_CONFIG_HOME=$scratch/config
game=$scratch/game
mkdir -p "$game"
cp "$demo"/players.dat "$demo"/player*.bmp "$game"/
xs_start || exit 1
(cd "$scratch" && exec varnoth "$game") >"$scratch/run.log" 2>&1 &
app=$!
main=$(xs_wait_window Varnoth 20)
check "the installed editor opens the game" test -n "$main"
check "and decodes its portraits with the installed decoder" \
  pgrep -f -x /usr/libexec/varnoth/varnoth-decode
xs_click "$main" $(player_button 4)
xs_click "$main" $save_button
saved=$(xs_wait_window Saved)
check "and saves it" test -n "$saved"
xs_key "$saved" Return
wmctrl -c Varnoth
xs_wait_exit $app 10
check "and ends normally (status $xs_status)" test "$xs_status" = 0
check "players.dat is as it was (nothing edited)" cmp -s "$demo/players.dat" "$game/players.dat"
check "no working copy is left" no_working_copies

# 4. Remove it.
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq --purge varnoth >"$scratch/apt.log" 2>&1
status=$?
check "apt-get removes the package (status $status)" test $status = 0
[ $status = 0 ] && installed=no
check "and the program is gone, its decoder too" test ! -e /usr/bin/varnoth -a ! -e /usr/libexec/varnoth
check "with its menu entry" test ! -e /usr/share/applications/org.varnoth.varnoth.desktop

checks_done
