#!/usr/bin/env bash
# The files a desktop and a distribution read: the desktop entry, the AppStream metainfo
# and the man page, checked with the validators distributions use, with no remark at all.
# Usage: desktop_files_test.sh DATA_FOLDER ID
set -uo pipefail
data=$(realpath "$1")
id=$2
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

entry=$data/$id.desktop
metainfo=$data/$id.metainfo.xml

out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -q '^GenericName=.' "$entry" || fail "the desktop entry has no GenericName"
grep -q '^Keywords=.*;' "$entry" || fail "the desktop entry has no Keywords"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry's icon is not $id"
grep -q '^Exec=varnoth --ask-for-folder %f$' "$entry" || fail "the desktop entry does not ask for the folder"
# X11 desktops match windows to the entry by their class (open_game_test.sh checks it).
grep -qx 'StartupWMClass=Varnoth' "$entry" || fail "the desktop entry does not name the windows' class"
# No MIME types: as a handler of folders it would be what desktops open every folder with
# where no file manager is the default; "Open With" still lists it.
! grep -q '^MimeType=' "$entry" || fail "the desktop entry claims MIME types"

out=$(LC_ALL=C.UTF-8 appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1)
status=$?
[ $status = 0 ] || fail "appstreamcli validate: status $status"
grep -qx '✔ Validation was successful.' <<<"$out" || fail "appstreamcli validate --pedantic: $out"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
  || fail "the metainfo does not launch $id.desktop"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no screenshot"

out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$data/varnoth.1" 2>&1 >/dev/null)
[ -z "$out" ] || fail "man --warnings: $out"

[ $failed = 0 ] && echo "desktop entry, metainfo and man page: no remarks"
exit $failed
