#!/usr/bin/env bash
# Makes the release packages in dist/, from Release builds (installing what is
# missing; nothing else is downloaded):
#   rovanta_VERSION_amd64.deb         the desktop program for Debian
#   rovanta-VERSION-windows-x64.zip   rovanta.exe, rovanta-standin.exe, README.txt
#   rovanta-VERSION-windows-x64.msi   the same, as a Windows installer (wixl)
# and checks them: the desktop entry, the AppStream metainfo and what
# AppStream's catalogue composer makes of the package, the hardening of the
# binary, lintian, the size of rovanta.exe. tools/test-package.sh installs
# and runs them.
#   bash tools/package.sh --msi-only VERSION FILE   the installer again, under
#                                                   another version number
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
top=$PWD
wdir=build/release-windows

# The Windows installer of the programs staged in $wdir/msi, where wixl
# wants them (it takes no absolute paths).
make_msi() {  # version, output file
  (cd "$top/$wdir/msi" && wixl -a x64 -D Version="$1" -D Publisher="$PUBLISHER" \
     -D HomePage="$HOME_PAGE" -o "$2" rovanta.wxs)
}
if [ "${1:-}" = --msi-only ]; then
  source build/release/packaging/package.env
  make_msi "$2" "$(realpath -m "$3")"
  exit 0
fi

bash tools/deps.sh "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
mkdir -p dist

echo "== Debian package (Release)"
dir=build/release
# Debian's build flags, all of its hardening: the stack protector, fortified
# calls, read-only relocations bound at start (BIND_NOW), a position-
# independent executable.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROVANTA_QT=ON -DROVANTA_TESTS=OFF \
      -DROVANTA_BENCH=OFF -DROVANTA_FUZZ=OFF -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$dir" -j "$JOBS"
# VERSION, MAINTAINER, HOME_PAGE, DESCRIPTION, RELEASE_DATE, from the project.
source "$dir/packaging/package.env"
# The package's tree where dpkg-shlibdeps looks for it: debian/rovanta.
work=$top/$dir/deb
stage=$work/debian/rovanta
rm -rf "$work" && mkdir -p "$stage"
DESTDIR=$stage cmake --install "$dir" --prefix /usr --strip >/dev/null
doc=$stage/usr/share/doc/rovanta
printf 'rovanta (%s) stable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
  "$VERSION" "$VERSION" "$MAINTAINER" "$(date -u -R -d "$RELEASE_DATE 00:00 UTC")" |
  gzip -9n >"$doc/changelog.gz"

# The libraries the binary links, as Debian's packages that hold them.
mkdir -p "$stage/DEBIAN"  # how dpkg-shlibdeps knows the package's root
printf 'Source: rovanta\n\nPackage: rovanta\nArchitecture: amd64\n' >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O debian/rovanta/usr/bin/rovanta | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

find "$stage" -type d -exec chmod 0755 {} +
find "$stage/usr" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/rovanta"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: rovanta
Version: $VERSION
Architecture: amd64
Maintainer: $MAINTAINER
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: net
Priority: optional
Homepage: $HOME_PAGE
Description: $DESCRIPTION
 Rovanta is a tiny always-on-top add-on for a chat client. It works the
 client only from outside and keeps a chat room informed while its user is
 away: once a minute it posts an away block (banner, reason or link, idle
 time), takes messages that people leave with a trigger word, answers
 instant messages with an away text, and keeps a message log.
 .
 This build runs beside a stand-in chat client in a window of its own.
CONTROL
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
deb=dist/rovanta_${VERSION}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null

desktop-file-validate "$stage"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml
# What a software centre gets: the catalogue composer keeps the component
# only with its icon (64x64 at least) found in the package.
composed=$work/compose
rm -rf "$composed"
appstreamcli compose --no-net --no-color --origin=rovanta --result-root="$composed" "$stage" \
  >"$work/compose.log" 2>&1 || { cat "$work/compose.log"; exit 1; }
catalog=$(find "$composed" -name 'rovanta.xml.gz' | head -1)
if [ -z "$catalog" ] || ! gzip -dc "$catalog" | grep -q '<id>example.rovanta.Rovanta</id>' ||
   ! gzip -dc "$catalog" | grep -q '<icon type="cached"'; then
  cat "$work/compose.log"
  echo "package: appstreamcli compose dropped the component or its icon" >&2
  exit 1
fi
# The hardening the flags asked for, in the binary itself.
binary=$stage/usr/bin/rovanta
readelf -d "$binary" | grep -q 'FLAGS.*\bNOW\b' || { echo "package: rovanta is not bound at start (BIND_NOW)" >&2; exit 1; }
readelf -lW "$binary" | grep -q GNU_RELRO || { echo "package: rovanta has no read-only relocations" >&2; exit 1; }
readelf -hW "$binary" | grep -q 'Type:.*DYN' || { echo "package: rovanta is no position-independent executable" >&2; exit 1; }
symbols=$(readelf --dyn-syms -W "$binary")
grep -q '__stack_chk_fail' <<<"$symbols" || { echo "package: rovanta has no stack protector" >&2; exit 1; }
grep -q '__[a-z_]*_chk@' <<<"$symbols" || { echo "package: rovanta calls no fortified functions" >&2; exit 1; }
# Errors fail the build; warnings and notes are shown.
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v -e '^$' -e 'running with root privileges' || true
[ "$status" -eq 0 ] || { echo "package: lintian reports errors" >&2; exit 1; }
echo "$deb"

echo "== Windows zip (Release)"
cmake -S . -B "$wdir" -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DROVANTA_QT=OFF -DROVANTA_TESTS=OFF -DROVANTA_BENCH=OFF \
      -DROVANTA_FUZZ=OFF >/dev/null
cmake --build "$wdir" -j "$JOBS" --target rovanta rovanta-standin
name=rovanta-$VERSION-windows-x64
rm -rf "$wdir/zip" && mkdir -p "$wdir/zip/$name"
for exe in rovanta rovanta-standin; do
  x86_64-w64-mingw32-strip -o "$wdir/zip/$name/$exe.exe" "$wdir/$exe.exe"
done
cp "$wdir/packaging/README.txt" "$wdir/zip/$name/"
size=$(stat -c %s "$wdir/zip/$name/rovanta.exe")
if [ "$size" -gt $((4 * 1024 * 1024)) ]; then
  echo "package: rovanta.exe is $size bytes, more than 4 MB" >&2
  exit 1
fi
zip=dist/$name.zip
rm -f "$zip"
(cd "$wdir/zip" && zip -q -X -r -9 "$top/$zip" "$name")
echo "$zip (rovanta.exe $size bytes)"

echo "== Windows installer"
rm -rf "$wdir/msi" && mkdir -p "$wdir/msi"
cp "$wdir/zip/$name"/* packaging/windows/rovanta.wxs resources/win32/icon.ico "$wdir/msi/"
msi=dist/$name.msi
rm -f "$msi"
make_msi "$VERSION" "$top/$msi"
echo "$msi"
