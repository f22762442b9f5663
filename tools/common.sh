# Shared by the run and test scripts: the packages every build needs.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
                qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libxcb-screensaver0-dev
                fonts-liberation time bc)
JOBS=$(nproc 2>/dev/null || echo 2)
# The desktop tests on a real X display and the screenshots: a virtual X
# server, a window manager with a taskbar and notification area, real input,
# a session bus of its own (the screen saver's lock signal),
# window properties, and the fonts Wine needs (a recommended package that
# --no-install-recommends would leave out); what a screen reader reads, the
# accessibility bus and its Python client, on a session bus of the test's own.
X_PACKAGES=(xvfb xauth openbox tint2 xdotool x11-utils wmctrl x11-xserver-utils imagemagick
            python3 fonts-wine dbus-daemon at-spi2-core python3-pyatspi dbus-x11)
# Making the release packages (tools/package.sh): the Debian package's tools
# and checks (AppStream's catalogue composer among them), the Windows
# cross-compiler for the zip, and wixl for the Windows installer (msitools'
# msiinfo reads it back in tests/msi_test.sh).
PACKAGE_PACKAGES=(dpkg-dev lintian desktop-file-utils appstream appstream-compose man-db zip
                  g++-mingw-w64-x86-64 wixl msitools)
# Trying the Debian package in a fresh Debian 12 root (tools/test-package.sh).
ROOT_TEST_PACKAGES=(debootstrap)
