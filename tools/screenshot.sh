#!/usr/bin/env bash
# Takes the README's pictures of both programs as a user sees them, at 96 and
# at 144 dots per inch, on a virtual X server with a window manager (Xvfb,
# openbox), from the server's own framebuffer:
#   docs/screenshot-qt-96.png, docs/screenshot-qt-144.png        rovanta and the stand-in
#   docs/screenshot-windows-96.png, docs/screenshot-windows-144.png  rovanta.exe and the
#                                                                    Win32 stand-in, under Wine
#   docs/screenshot-log-qt-96.png, ...-144.png, docs/screenshot-log-windows-96.png, ...-144.png
#       the message log window beside the main window, with an answered IM in it
#
#   tools/screenshot.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]   (default: build/test build/windows)
# A program whose build is missing is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh
bash tools/deps.sh "${X_PACKAGES[@]}"
build=${1:-build/test}
windows=${2:-build/windows}
mkdir -p docs
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A display at the given DPI; sets DISPLAY and the framebuffer file.
display_up() {
  local dpi=$1
  mkdir -p "$work/fb"
  Xvfb -displayfd 3 -screen 0 1100x800x24 -dpi "$dpi" -nolisten tcp -fbdir "$work/fb" \
    3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display")"
  echo "Xft.dpi: $dpi" | xrdb -merge
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
}

display_down() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pids=()
  sleep 0.5
}

# The screen around the given window ids, with a margin, to a PNG.
grab() {
  local out=$1; shift
  local x0=100000 y0=100000 x1=0 y1=0
  for w in "$@"; do
    read -r x y wd ht < <(xwininfo -id "$w" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
                                                /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')
    (( x < x0 )) && x0=$x; (( y < y0 )) && y0=$y
    (( x + wd > x1 )) && x1=$((x + wd)); (( y + ht > y1 )) && y1=$((y + ht))
  done
  local m=16
  x0=$(( x0 > m ? x0 - m : 0 )); y0=$(( y0 > m ? y0 - m : 0 ))
  convert "xwd:$work/fb/Xvfb_screen0" -crop "$((x1 - x0 + m))x$((y1 - y0 + m))+$x0+$y0" +repage "$out"
  echo "screenshot.sh: wrote $out"
}

# A message log as a run leaves it: a chat message and an answered IM (its
# screen name and message hold line breaks and a tab, as the program keeps them).
write_log() {  # file
  mkdir -p "$(dirname "$1")"
  printf '%s\n' 'rovanta messages 1' \
    '2026-12-20T09:14:03.120Z "chatroom" "Ann" "trigger here back at ten, call me"' \
    '2026-12-20T09:20:41.502Z "im answer" "\r\n" "Pat:\tare you there?\r\n"' > "$1"
}

# Opens the log window from "opts": the menu's "messages" row, then its first.
open_log() {  # main window id
  read -r x y < <(xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
  xdotool mousemove $((x + 5)) $((y + 5)) sleep 0.1 click 1 sleep 0.6 \
    key --delay 80 Down Down Down Down Down Down Down Right Return
}

wait_window() {  # title
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
  echo "screenshot.sh: no window titled $1" >&2
  return 1
}

if [ -x "$build/rovanta" ]; then
  for dpi in 96 144; do
    display_up "$dpi"
    mkdir -p "$work/home/runtime"; chmod 700 "$work/home/runtime"
    HOME="$work/home" XDG_RUNTIME_DIR="$work/home/runtime" QT_QPA_PLATFORM=xcb \
      "$build/rovanta" --client-log "$work/client.log" >/dev/null 2>&1 &
    pids+=($!)
    main=$(wait_window "Rovanta 2.0"); standin=$(wait_window "Stand-in chat client")
    for _ in $(seq 100); do grep -q "loaded · jo smith" "$work/client.log" 2>/dev/null && break; sleep 0.1; done
    sleep 0.5
    grab "docs/screenshot-qt-$dpi.png" "$main" "$standin"
    display_down
    rm -rf "$work/home"
  done
  for dpi in 96 144; do
    display_up "$dpi"
    mkdir -p "$work/home/runtime"; chmod 700 "$work/home/runtime"
    write_log "$work/home/.local/share/rovanta/messages.txt"
    HOME="$work/home" XDG_RUNTIME_DIR="$work/home/runtime" QT_QPA_PLATFORM=xcb \
      "$build/rovanta" --client-log "$work/client.log" >/dev/null 2>&1 &
    pids+=($!)
    main=$(wait_window "Rovanta 2.0")
    for _ in $(seq 100); do grep -q "loaded · jo smith" "$work/client.log" 2>/dev/null && break; sleep 0.1; done
    open_log "$main"
    log=$(wait_window "Form9")
    sleep 0.5
    grab "docs/screenshot-log-qt-$dpi.png" "$main" "$log"
    display_down
    rm -rf "$work/home" "$work/client.log"
  done
else
  echo "screenshot.sh: no $build/rovanta; build it first" >&2
fi

if [ -f "$windows/rovanta.exe" ]; then
  export WINEPREFIX="$PWD/$windows/wine-prefix-x11" WINEARCH=win64 WINEDEBUG=-all \
         WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
  for dpi in 96 144; do
    display_up "$dpi"
    if [ ! -f "$WINEPREFIX/.rovanta-ready" ]; then
      wineboot -i </dev/null >/dev/null 2>&1; wineserver -w; touch "$WINEPREFIX/.rovanta-ready"
    fi
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
    wineserver -k </dev/null >/dev/null 2>&1 || true; wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1; wine wineboot </dev/null >/dev/null 2>&1
    wine "$windows/rovanta-standin.exe" </dev/null >/dev/null 2>&1 &
    sleep 2
    wine "$windows/rovanta.exe" </dev/null >/dev/null 2>&1 &
    main=$(wait_window "Rovanta 2.0"); client=$(wait_window "America  Online")
    sleep 4  # the greeting
    grab "docs/screenshot-windows-$dpi.png" "$main" "$client"
    wineserver -k </dev/null >/dev/null 2>&1 || true
    # The log window with an answered IM, from a log kept by an earlier run.
    for user in "$WINEPREFIX"/drive_c/users/*/; do
      [ "$(basename "$user")" = Public ] || write_log "$user/AppData/Roaming/Rovanta/messages.txt"
    done
    wineserver -p </dev/null >/dev/null 2>&1; wine wineboot </dev/null >/dev/null 2>&1
    wine "$windows/rovanta.exe" </dev/null >/dev/null 2>&1 &
    main=$(wait_window "Rovanta 2.0")
    sleep 2
    open_log "$main"
    log=$(wait_window "Form9")
    sleep 0.5
    grab "docs/screenshot-log-windows-$dpi.png" "$main" "$log"
    wineserver -k </dev/null >/dev/null 2>&1 || true
    for user in "$WINEPREFIX"/drive_c/users/*/; do rm -rf "$user/AppData/Roaming/Rovanta"; done
    display_down
  done
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f </dev/null >/dev/null 2>&1 || true
  wineserver -k </dev/null >/dev/null 2>&1 || true
else
  echo "screenshot.sh: no $windows/rovanta.exe; build it first (tools/test-windows.sh)" >&2
fi
