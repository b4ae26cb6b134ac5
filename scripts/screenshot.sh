#!/usr/bin/env bash
# screenshot.sh: starts the desktop program on a virtual X display, opens a
# sample plan through File > Open Source Data, runs a single simulation and
# saves a PNG picture of the window.
# Usage: scripts/screenshot.sh [OUTPUT.png] [PLAN.ini]
#   (defaults: build/screenshot.png and examples/couple-62.ini)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(realpath -m "${1:-build/screenshot.png}")
plan=$(realpath -m "${2:-examples/couple-62.ini}")
[ -f "$plan" ] || { echo "screenshot.sh: no plan file $plan" >&2; exit 1; }

scripts/install-deps.sh core ui screen
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target kestrovanda help_pdf

# There is no window manager on the virtual display: windows open at (0, 0)
# without a title bar, and focus is given with windowfocus.
export KV_PLAN="$plan" KV_OUT="$out"
cd "$root/build/ui"
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  ./kestrovanda >/dev/null 2>&1 & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  main=$(xdotool search --sync --name "^Kestrovanda for Windows$" | head -1)
  xdotool windowfocus --sync "$main"; sleep 0.5
  xdotool key alt+f; sleep 0.3; xdotool key o                 # File > Open Source Data
  chooser=$(xdotool search --sync --name "^Open$" | head -1)
  xdotool windowfocus --sync "$chooser"; sleep 0.3
  xdotool type --delay 5 "$KV_PLAN"; xdotool key Return; sleep 0.5
  xdotool windowfocus --sync "$main"; sleep 0.3
  xdotool key alt+s; sleep 0.3; xdotool key r                 # Simulation > Run Single Simulation
  sleep 2
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$KV_OUT"
'
echo "Saved $out"
