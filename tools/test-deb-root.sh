#!/usr/bin/env bash
# The Debian package in a fresh Debian 12 root, as a user gets it: installs it
# (dpkg -i, then apt-get -f install for its dependencies), runs "rovanta
# --version" and rovanta without a display there, and starts the installed
# program on a virtual X display with a window manager until its main window
# shows. tools/test-package.sh runs it, as root (sudo where need be): only
# this part needs root (debootstrap, chroot), and it writes nothing in the
# project's folder.
#   bash tools/test-deb-root.sh DEB VERSION
# The root is made once with debootstrap and kept in ROVANTA_DEBIAN_ROOT
# (default /var/tmp/rovanta-debian-12); each run installs into a fresh copy
# of it. The packages apt downloads are kept beside it for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1") VERSION=$2
[ "$(id -u)" -eq 0 ] || { echo "test-deb-root: needs root" >&2; exit 1; }

echo "== the Debian package in a fresh Debian 12 root"
base=${ROVANTA_DEBIAN_ROOT:-/var/tmp/rovanta-debian-12}
if [ ! -x "$base/root/bin/bash" ]; then
  rm -rf "$base/root.new" && mkdir -p "$base"
  # The mirror this machine uses, as a user's would.
  mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:/) {print $i; exit}}' \
                                   /etc/apt/sources.list 2>/dev/null || true)
  if [ -z "$mirror" ]; then
    echo "test-deb-root: no Debian mirror found in this machine's apt sources" >&2; exit 1
  fi
  echo "making $base/root (debootstrap, about a minute)"
  debootstrap --variant=minbase bookworm "$base/root.new" "$mirror" \
    >"$base/debootstrap.log" 2>&1 || { tail -20 "$base/debootstrap.log"; exit 1; }
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    cp /etc/apt/sources.list.d/debian.sources "$base/root.new/etc/apt/sources.list.d/"
    rm -f "$base/root.new/etc/apt/sources.list"
  fi
  mv "$base/root.new" "$base/root"
fi
mkdir -p "$base/apt-archives"
root=$(mktemp -d /var/tmp/rovanta-root.XXXXXX)
cleanup() {
  umount "$root/proc" 2>/dev/null || umount -l "$root/proc" 2>/dev/null || true
  # Never remove a root that still has something mounted in it.
  if grep -q " $root/" /proc/mounts; then echo "left $root: still mounted" >&2
  else rm -rf "$root"; fi
}
trap cleanup EXIT
cp -a "$base/root/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$base"/apt-archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
cp "$deb" "$root/tmp/rovanta.deb"
mkdir -m 0700 "$root/tmp/runtime-root"
mount -t proc proc "$root/proc"
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@" </dev/null
}
start=$SECONDS
in_root apt-get update -qq
# dpkg alone refuses for the missing libraries; apt-get -f install brings them.
# The root is thrown away afterwards: dpkg need not sync each file.
in_root dpkg --force-unsafe-io -i /tmp/rovanta.deb >/dev/null 2>&1 || true
in_root apt-get -f install -y -qq -o Dpkg::Use-Pty=0 -o Dpkg::Options::=--force-unsafe-io \
  >"$root/tmp/install.log" 2>&1 || { tail -30 "$root/tmp/install.log"; exit 1; }
cp "$root"/var/cache/apt/archives/*.deb "$base/apt-archives/" 2>/dev/null || true
status=$(in_root dpkg-query -W -f='${Status}' rovanta)
[ "$status" = "install ok installed" ] || { echo "FAILED: rovanta is \"$status\"" >&2; exit 1; }
echo "installed in $((SECONDS - start)) s with its dependencies"
for path in /usr/bin/rovanta /usr/share/applications/example.rovanta.Rovanta.desktop \
            /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/rovanta.png \
            /usr/share/icons/hicolor/scalable/apps/rovanta.svg \
            /usr/share/metainfo/example.rovanta.Rovanta.metainfo.xml \
            /usr/share/man/man1/rovanta.1.gz /usr/share/doc/rovanta/copyright; do
  [ -f "$root$path" ] || { echo "FAILED: the package installed no $path" >&2; exit 1; }
done
version=$(in_root rovanta --version)
[ "$version" = "rovanta $VERSION" ] || { echo "FAILED: rovanta --version said \"$version\"" >&2; exit 1; }
echo "$version"
# Without a display it runs the installed demonstration script.
in_root rovanta >"$root/tmp/demo.txt" 2>&1 || { cat "$root/tmp/demo.txt"; exit 1; }
grep -q "^0.000 shown Form1$" "$root/tmp/demo.txt" ||
  { echo "FAILED: rovanta without a display:"; head "$root/tmp/demo.txt"; exit 1; }
# --help and the installed manual page agree.
cp tests/usage_test.sh "$root/tmp/"
in_root sh /tmp/usage_test.sh /usr/bin/rovanta /usr/share/man/man1/rovanta.1.gz
# No byte code written beside the test: the folder is the user's.
python3 -B tests/x11/installed_desktop_test.py "$root"

