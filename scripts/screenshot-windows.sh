#!/usr/bin/env bash
# screenshot-windows.sh: a picture of Kestrovanda for Windows (the Win32
# desktop program) under wine: on a virtual X display, in wine's virtual
# desktop (which draws the window frames that no window manager would), it
# opens a plan given on the program's command line, runs it with Ctrl+R, and
# saves the desktop cut to the window as a PNG; then opens the Data Input form
# (Alt+S, I) over it and saves the two beside (OUTPUT-data-input.png).
# Usage: scripts/screenshot-windows.sh [OUTPUT.png] [PLAN.ini]
#   (defaults: build-win/screenshot-windows.png and examples/couple-62.ini)
# Needs kestrovanda.exe built by scripts/test-windows.sh (build-win/kv).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(realpath -m "${1:-build-win/screenshot-windows.png}")
plan=$(realpath -m "${2:-examples/couple-62.ini}")
exe="$root/build-win/kv/win32/kestrovanda.exe"
[ -f "$plan" ] || { echo "screenshot-windows.sh: no plan file $plan" >&2; exit 1; }
[ -f "$exe" ] || { echo "screenshot-windows.sh: no $exe; run scripts/test-windows.sh first" >&2; exit 1; }

scripts/install-deps.sh windows screen

# A prefix of its own with a virtual desktop, and the fonts of fonts-wine
# copied in: Debian's wine does not read them where the package puts them.
export WINEPREFIX="$root/build-win/wineprefix-screen" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1 || true
    wineserver -w
fi
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
dpkg -L fonts-wine | grep -i '\.ttf$' | xargs -r cp -t "$WINEPREFIX/drive_c/windows/Fonts/"
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x780 /f </dev/null >/dev/null 2>&1
wineserver -w

export KV_EXE="$exe" KV_PLAN="Z:$plan" KV_OUT="$out"
timeout 180 xvfb-run -a -s "-screen 0 800x780x24" bash -c '
  set -euo pipefail
  wine "$KV_EXE" "$KV_PLAN" >/dev/null 2>&1 &
  trap "wineserver -k >/dev/null 2>&1 || true" EXIT
  desk=$(xdotool search --sync --name "Wine desktop" | head -1)
  sleep 4
  xdotool windowfocus --sync "$desk"
  xdotool key ctrl+r
  sleep 4
  # The desktop cut to the window: trimmed of the desktop colour around it.
  import -window root png:- | convert - -trim +repage "$KV_OUT"
  xdotool key alt+s
  sleep 1
  xdotool key i
  sleep 2
  import -window root png:- | convert - -trim +repage "${KV_OUT%.png}-data-input.png"
  xdotool key Escape
  sleep 1
'
echo "screenshot-windows.sh: wrote $out"
