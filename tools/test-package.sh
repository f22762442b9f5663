#!/usr/bin/env bash
# The release packages as users get them: makes them (tools/package.sh), then
#  - installs the Debian package in a fresh Debian 12 root and runs it there,
#    with and without a display (tools/test-deb-root.sh, the one part that
#    runs as root: through sudo for a user);
#  - runs the zipped rovanta.exe and rovanta-standin.exe --version under Wine
#    and reads their version resources back (GetFileVersionInfo);
#  - installs the Windows installer under Wine over an earlier version,
#    and removes it (tests/msi_test.sh).
# Everything else runs as the user who runs it, so that the project's folder
# and the Wine prefixes in it stay the user's own. ROVANTA_SKIP_WINE=1 skips
# the Wine parts, as in tools/test-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo --preserve-env=ROVANTA_DEBIAN_ROOT)
bash tools/deps.sh "${ROOT_TEST_PACKAGES[@]}" "${X_PACKAGES[@]}"
bash tools/package.sh
source build/release/packaging/package.env
deb=dist/rovanta_${VERSION}_amd64.deb
zip=dist/rovanta-${VERSION}-windows-x64.zip

"${as_root[@]}" bash tools/test-deb-root.sh "$deb" "$VERSION"

if [ "${ROVANTA_SKIP_WINE:-0}" = 1 ] && { [ -z "${CI:-}" ] || [ "${CI}" = false ]; }; then
  echo "test-package: the Windows zip under Wine skipped (ROVANTA_SKIP_WINE=1)"
  exit 0
fi
echo "== the Windows zip under Wine"
. tools/wine-env.sh
wine_install
# The version reader is a test program of the Windows test build.
cmake -S . -B build/windows -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVANTA_QT=OFF -DROVANTA_BENCH=OFF -DROVANTA_FUZZ=OFF >/dev/null
cmake --build build/windows -j "$JOBS" --target version_resource_check
unzipped=build/package-test/zip
rm -rf "$unzipped" && mkdir -p "$unzipped"
unzip -q "$zip" -d "$unzipped"
here=$unzipped/rovanta-${VERSION}-windows-x64
for file in rovanta.exe rovanta-standin.exe README.txt; do
  [ -f "$here/$file" ] || { echo "FAILED: the zip holds no $file" >&2; exit 1; }
done
if x86_64-w64-mingw32-objdump -h "$here/rovanta.exe" | grep -q '\.debug'; then
  echo "FAILED: the zipped rovanta.exe has debugging information" >&2; exit 1
fi
grep -q $'\r$' "$here/README.txt" || { echo "FAILED: README.txt has no CR LF line ends" >&2; exit 1; }
# Each file Rovanta keeps is named, with what it is.
for kept in messages.txt settings.txt rovanta.lock; do
  grep -q "^  $kept  " "$here/README.txt" || { echo "FAILED: README.txt does not say what $kept is" >&2; exit 1; }
done
cp build/windows/version_resource_check.exe "$here/../"
export ROVANTA_WINEPREFIX="$PWD/build/windows/wine-prefix"
sh tests/version_test.sh "rovanta $VERSION" "$PWD/$here/rovanta.exe" tools/wine-run.sh
sh tests/version_test.sh "rovanta-standin $VERSION" "$PWD/$here/rovanta-standin.exe" tools/wine-run.sh
# The reader runs in the folder it is in; the programs are one below.
tools/wine-run.sh "$PWD/$unzipped/version_resource_check.exe" \
  "rovanta-${VERSION}-windows-x64\\rovanta.exe" "$VERSION" Rovanta --manifest
tools/wine-run.sh "$PWD/$unzipped/version_resource_check.exe" \
  "rovanta-${VERSION}-windows-x64\\rovanta-standin.exe" "$VERSION" Rovanta

echo "== the Windows installer under Wine: over an earlier version, then removed"
msi=dist/rovanta-${VERSION}-windows-x64.msi
# The earlier version: the same programs under a lower version number.
major=${VERSION%%.*}
[ "$major" -ge 1 ] || { echo "test-package: no lower version than $VERSION to upgrade from" >&2; exit 1; }
earlier=build/package-test/rovanta-$((major - 1)).9-windows-x64.msi
bash tools/package.sh --msi-only "$((major - 1)).9" "$earlier"
bash tests/msi_test.sh "$msi" "$earlier" "$VERSION" build/package-test/msi-prefix
echo "the packages work"
