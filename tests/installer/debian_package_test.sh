#!/usr/bin/env bash
# Builds the Debian package from this build and checks what it holds and what it depends on,
# without installing it. Usage: debian_package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/strandkeep-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
deb="$work/strandkeep_1.0.0.9_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"

contents=$(dpkg-deb -c "$deb" | awk '{ print $1, $6, $7, $8 }' | sed 's/ *$//')
for entry in \
    "-rwxr-xr-x ./opt/Quenlow/Strandkeep/Strandkeep" \
    "-rwxr-xr-x ./opt/Quenlow/Strandkeep/strandkeep-cli" \
    "-rw-r--r-- ./opt/Quenlow/Strandkeep/manual.pdf" \
    "lrwxrwxrwx ./usr/bin/strandkeep -> /opt/Quenlow/Strandkeep/Strandkeep" \
    "lrwxrwxrwx ./usr/bin/strandkeep-cli -> /opt/Quenlow/Strandkeep/strandkeep-cli" \
    "-rw-r--r-- ./usr/share/applications/strandkeep.desktop" \
    "-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/strandkeep.svg"; do
  grep -qxF -- "$entry" <<<"$contents" || fail "missing: $entry"
done
# The package manager removes the package; an uninstaller would only be in the way.
! grep -q uninstaller <<<"$contents" || fail "the package carries an uninstaller"

dpkg-deb -x "$deb" "$work/root"
head -c 5 "$work/root/opt/Quenlow/Strandkeep/manual.pdf" | grep -q '%PDF-' || fail "manual.pdf is not a PDF"
grep -qx 'Exec="/opt/Quenlow/Strandkeep/Strandkeep"' "$work/root/usr/share/applications/strandkeep.desktop" ||
  fail "desktop entry does not start the program"
# The entry's icon is the one the package puts in the hicolor theme, and the windows say which
# entry they belong to.
grep -qx 'Icon=strandkeep' "$work/root/usr/share/applications/strandkeep.desktop" || fail "desktop entry names no icon"
grep -qx 'StartupWMClass=Strandkeep' "$work/root/usr/share/applications/strandkeep.desktop" ||
  fail "desktop entry names no window class"
cmp -s "$work/root/usr/share/icons/hicolor/scalable/apps/strandkeep.svg" "$(dirname "$0")/../../ui/icons/strandkeep.svg" ||
  fail "the packaged icon is not the application's icon"
# The command-line tool the manual's service example runs is an ordinary program there.
"$work/root/opt/Quenlow/Strandkeep/strandkeep-cli" --help >/dev/null 2>&1 ||
  fail "strandkeep-cli in the package does not run"

# Every library the programs link comes from a package the package depends on.
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")
# ldconfig lives in /sbin, which is not on an ordinary user's PATH.
libraries=$("$(command -v ldconfig || echo /sbin/ldconfig)" -p)
for program in Strandkeep strandkeep-cli; do
  for library in $(readelf -d "$work/root/opt/Quenlow/Strandkeep/$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    path=$(awk -v lib="$library" '$1 == lib { print $NF; exit }' <<<"$libraries")
    [ -n "$path" ] || fail "$program needs $library, which is not on this system"
    owner=$( (dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null || true) | sed -n '1s/:.*//p')
    [ -n "$owner" ] || fail "no package owns $path"
    grep -qxF -- "$owner" <<<"$depended" || fail "$program needs $library from $owner, not in Depends: $depends"
  done
done
grep -q 'qt6-qpa-plugins' <<<"$depends" || fail "no platform plugins in Depends"
grep -q 'libqt6svg6' <<<"$depends" || fail "no SVG plugin in Depends"
echo "package checked: $deb"
