# Wine for the Windows build, headless. Source it from bash:
#   . tools/wine-env.sh
#   wine_install              # apt-get what is missing (quiet, idempotent)
#   wine_prefix DIR           # private prefix with the null graphics driver; exports WINE*
#   wine_up                   # starts wineserver and the helpers, output sent away
#   wine_down                 # wineserver -k on the prefix
# Needs root (or packages already there) for wine_install.

wine_install() {
  local need=()
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ||
    command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 || need+=(g++-mingw-w64-x86-64)
  command -v wine >/dev/null 2>&1 || need+=(wine)
  command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ] || need+=(wine64)
  command -v cmake >/dev/null 2>&1 || need+=(cmake)
  command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
  [ ${#need[@]} -eq 0 ] && return 0
  echo "wine-env: installing ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null 2>&1; then
    apt-get update -qq >/dev/null 2>&1 || true
    apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null || return 1
  fi
}

wine_prefix() {
  export WINEPREFIX="$(mkdir -p "$1" && cd "$1" && pwd)"
  export LC_ALL=C.UTF-8 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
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
