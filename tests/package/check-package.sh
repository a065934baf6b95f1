#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb from a build tree with cpack (into a temporary folder, so that `make package`
# is left alone), unpacks it with dpkg -x and checks what a user's system would get.
# Usage: check-package.sh <build folder> <version>
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$work/out/quillon_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no quillon_${version}_${arch}.deb"; exit 1; }
root=$work/root
dpkg -x "$deb" "$root"

# The control fields, with the libraries dpkg-shlibdeps found.
field() { dpkg-deb -f "$deb" "$1"; }
check "Package" [ "$(field Package)" = quillon ]
check "Version $(field Version)" [ "$(field Version)" = "$version" ]
check "Architecture" [ "$(field Architecture)" = "$arch" ]
depends=$(field Depends)
for lib in libqt6widgets6 libqt6svg6 libsodium23 libxcb1 libwayland-client0 qt6-qpa-plugins \
  "qt6-base-abi (= "; do
  check "Depends lacks $lib: $depends" grep -q "$lib" <<<"$depends"
done

# The program, and its data folder where it looks: ../share/quillon beside it.
bin=$root/usr/bin/quillon
check "no executable /usr/bin/quillon" [ -x "$bin" ]
check "/usr/bin/quillon is not an ELF program" [ "$(head -c 4 "$bin" | od -An -c | tr -d ' ')" = '177ELF' ]
data=$root/usr/bin/../share/quillon
for file in info.json en.lproj/Localizable.strings translations/qt_vi.qm; do
  check "data file $file missing" [ -s "$data/$file" ]
done
check "info.json has not version $version" \
  grep -q "\"CFBundleShortVersionString\": \"$version\"" "$data/info.json"
check "the packaged program does not start" \
  env QT_QPA_PLATFORM=offscreen "$bin" --help >"$work/help.txt" 2>&1
check "--help does not list --toggle" grep -q -- "--toggle" "$work/help.txt"

# Icons: the SVG and a PNG of exactly each size.
icons=$root/usr/share/icons/hicolor
check "no scalable icon" grep -q "<svg" "$icons/scalable/apps/quillon.svg"
for size in 16 22 24 32 48 64 128 256; do
  png=$icons/${size}x${size}/apps/quillon.png
  if [ ! -s "$png" ]; then fail "no ${size}x${size} icon"; continue; fi
  # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
  dims=$(od -An -t u1 -j 16 -N 8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  check "${size}x${size} icon is $dims" [ "$dims" = "${size}x${size}" ]
done

# The launcher, with its action.
desktop=$root/usr/share/applications/quillon.desktop
check "desktop file does not validate" desktop-file-validate "$desktop"
check "desktop file lacks the toggle action" grep -qx "Exec=quillon --toggle" "$desktop"
check "desktop action name" grep -qx "Name=Mở/đóng Quillon" "$desktop"
check "desktop icon" grep -qx "Icon=quillon" "$desktop"

# AppStream: pedantic and clean (no network here: the screenshot address is not fetched).
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.txt" 2>&1 ||
    fail "metainfo does not validate"
  if grep -Eq '^[EWIP]: ' "$work/appstream.txt"; then
    cat "$work/appstream.txt"; fail "metainfo has remarks"
  fi
else
  fail "appstreamcli missing (scripts/install-deps installs it)"
fi
check "metainfo launches another desktop file" \
  grep -q '<launchable type="desktop-id">quillon.desktop</launchable>' "$metainfo"
check "metainfo's newest release is not $version" \
  grep -q "<release version=\"$version\"" "$metainfo"
check "metainfo screenshot is not from docs/" grep -Eq '<image[^>]*>https://[^<]*/docs/[^<]*\.png<' "$metainfo"

# Debian's documentation files.
doc=$root/usr/share/doc/quillon
check "no copyright file" grep -q "^License: GPL-3.0-or-later" "$doc/copyright"
check "changelog's version is not $version" \
  bash -c "gzip -dc '$doc/changelog.gz' | head -1 | grep -q '^quillon ($version)'"
check "no manual page" bash -c "gzip -dc '$root/usr/share/man/man1/quillon.1.gz' | grep -q '^.TH QUILLON 1'"

# lintian: errors fail, warnings are shown.
if command -v lintian >/dev/null; then
  lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
  cat "$work/lintian.txt"
  if grep -q '^E: ' "$work/lintian.txt"; then fail "lintian reports errors"; fi
else
  echo "lintian is not installed: not run"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS: $(basename "$deb")"
