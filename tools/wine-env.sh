# Wine for the Windows build, headless. Source it from bash:
#   . tools/wine-env.sh
#   wine_install              # apt-get what is missing (tools/deps.sh: quiet, idempotent)
#   wine_prefix DIR           # private prefix with the null graphics driver; exports WINE*
#   wine_up                   # starts wineserver and the helpers, output sent away
#   wine_down                 # wineserver -k on the prefix

# What the Windows build and its tests need, installed where missing.
# The fonts Wine needs (a recommended package); a real X display for the X11 test.
WINE_PACKAGES=(g++-mingw-w64-x86-64 wine wine64 fonts-wine cmake ninja-build libgtest-dev libgmock-dev
               xvfb xauth openbox tint2 xdotool x11-utils wmctrl python3)

wine_install() {
  bash "$(dirname "${BASH_SOURCE[0]}")/deps.sh" "${WINE_PACKAGES[@]}"
}

wine_prefix() {
  export WINEPREFIX="$(mkdir -p "$1" && cd "$1" && pwd)"
  # The locale gives the ANSI code page: C.UTF-8 gives 1252. ROVANTA_WINE_OVERRIDES
  # adds DLL overrides for one script (the installer test turns winemenubuilder
  # off); not for all: with it off, Wine's desktop process lingers and holds on
  # to the standard handles of the program that started it.
  export LC_ALL="${ROVANTA_WINE_LOCALE:-C.UTF-8}" WINEARCH=win64 WINEDEBUG=-all \
         WINEDLLOVERRIDES="mscoree,mshtml=${ROVANTA_WINE_OVERRIDES:+;$ROVANTA_WINE_OVERRIDES}"
  unset DISPLAY WAYLAND_DISPLAY
  if [ ! -f "$WINEPREFIX/.rovanta-ready" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 || return 1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1 || return 1
    wineserver -w
    touch "$WINEPREFIX/.rovanta-ready"
  fi
}

wine_up() {
  # Helpers inherit the first wine command's stdout and hold it open until the
  # server exits, so they get started here with their output sent away.
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
}

wine_down() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k </dev/null >/dev/null 2>&1 || true
}
