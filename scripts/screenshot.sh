#!/usr/bin/env bash
# screenshot.sh: starts the desktop program on a virtual X display, opens a
# sample plan through File > Open Source Data, runs a single simulation and
# saves a PNG picture of the window; then the same window with the tooltip of
# mode 1 (OUTPUT-tooltip.png); then opens each input form once and saves a
# picture of it beside the first (OUTPUT-save-results.png,
# OUTPUT-data-input.png, OUTPUT-batch-variations.png,
# OUTPUT-spending-strategies.png); last, runs the batch and
# saves the grid (OUTPUT-batch-grid.png). While the single run is current it
# also saves the three views of the charts window (OUTPUT-charts-estate.png,
# OUTPUT-charts-money-left.png, OUTPUT-charts-end-estates.png), and, for
# examples/history-65.ini, the Market Returns form and the charts' Periods
# view (OUTPUT-market-returns.png, OUTPUT-charts-periods.png). Last, it
# writes the plan's printed report with `kestrovanda --report` (no window;
# OUTPUT-report.pdf, on the paper of the locale) and renders each of its pages
# to PNG with pdftoppm (OUTPUT-report-1.png, OUTPUT-report-2.png, ...).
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
# A white screen behind the window, which the tooltip picture shows where
# the tooltip reaches past the window.
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24 -wr" bash -c '
  set -euo pipefail
  ./kestrovanda >/dev/null 2>&1 & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  main=$(xdotool search --sync --name "Kestrovanda for Windows$" | head -1)
  xdotool windowfocus --sync "$main"; sleep 0.5
  xdotool key ctrl+o                                          # File > Open Source Data
  chooser=$(xdotool search --sync --name "^Open$" | head -1)
  xdotool windowfocus --sync "$chooser"; sleep 0.3
  xdotool type --delay 5 "$KV_PLAN"; xdotool key Return; sleep 0.5
  xdotool windowfocus --sync "$main"; sleep 0.3
  xdotool key ctrl+r                                          # Simulation > Run Single Simulation
  sleep 2
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$KV_OUT"

  # Resting the mouse on the line of mode 1 (about 20 pixels of menu bar,
  # then the line at 82 to 96) shows what the mode does; the tooltip reaches
  # past the window, so the picture is that part of the screen.
  xdotool mousemove --window "$main" 70 111; sleep 0.2; xdotool mousemove --window "$main" 72 112; sleep 2
  import -window root -crop "630x90+$((X + 40))+$((Y + 75))" +repage "${KV_OUT%.png}-tooltip.png"
  xdotool mousemove --window "$main" 5 300; sleep 0.5

  # Each form: open it from its menu, save its picture, leave it by Cancel
  # (the focus starts on OK, the last in the tab order; Shift+Tab moves back to
  # Cancel; Escape does not leave a form). Save Results comes first,
  # while the single run is still current.
  form() {  # menu-keys title picture-suffix
    xdotool windowfocus --sync "$main"; sleep 0.3
    xdotool key $1; sleep 0.5
    local w; w=$(xdotool search --sync --name "^$2\$" | head -1)
    xdotool windowfocus --sync "$w"; sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$w")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "${KV_OUT%.png}-$3.png"
    xdotool key shift+Tab space; sleep 0.5
  }
  form "alt+s s" "Save Results" save-results

  # The charts window, one picture per view (its tabs by their mnemonics),
  # before a form makes the single run no longer current.
  xdotool windowfocus --sync "$main"; sleep 0.3
  xdotool key alt+s; sleep 0.3; xdotool key c                 # Simulation > Show Charts
  charts=$(xdotool search --sync --onlyvisible --name "^Kestrovanda Charts$" | head -1); sleep 0.5
  for view in "alt+e estate" "alt+m money-left" "alt+n end-estates"; do
    xdotool windowfocus --sync "$charts"; sleep 0.3
    xdotool key ${view% *}; sleep 1
    eval "$(xdotool getwindowgeometry --shell "$charts")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "${KV_OUT%.png}-charts-${view#* }.png"
  done
  xdotool key Escape; sleep 0.3
  form "alt+s i" "Data Input" data-input
  form "alt+b b" "Batch variations" batch-variations
  form "alt+s t" "Spending Strategies" spending-strategies

  xdotool windowfocus --sync "$main"; sleep 0.3
  xdotool key ctrl+b                                          # Batch > Run Batch Simulation
  sleep 4
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "${KV_OUT%.png}-batch-grid.png"
'

# A plan on history: its Market Returns form and the Periods view of its run
# (OUTPUT-market-returns.png, OUTPUT-charts-periods.png).
export KV_HISTORY="$root/examples/history-65.ini"
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24 -wr" bash -c '
  set -euo pipefail
  ./kestrovanda >/dev/null 2>&1 & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  main=$(xdotool search --sync --name "Kestrovanda for Windows$" | head -1)
  xdotool windowfocus --sync "$main"; sleep 0.5
  xdotool key ctrl+o
  chooser=$(xdotool search --sync --name "^Open$" | head -1)
  xdotool windowfocus --sync "$chooser"; sleep 0.3
  xdotool type --delay 5 "$KV_HISTORY"; xdotool key Return; sleep 0.5
  xdotool windowfocus --sync "$main"; sleep 0.3
  xdotool key ctrl+r; sleep 2
  xdotool key alt+s; sleep 0.3; xdotool key c                 # Simulation > Show Charts
  charts=$(xdotool search --sync --onlyvisible --name "^Kestrovanda Charts$" | head -1); sleep 0.5
  xdotool windowfocus --sync "$charts"; sleep 0.3
  xdotool key alt+d; sleep 1                                   # the Periods tab
  eval "$(xdotool getwindowgeometry --shell "$charts")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "${KV_OUT%.png}-charts-periods.png"
  xdotool key Escape; sleep 0.3
  xdotool windowfocus --sync "$main"; sleep 0.3
  xdotool key alt+s; sleep 0.3; xdotool key m                 # Simulation > Market Returns
  w=$(xdotool search --sync --onlyvisible --name "^Market Returns$" | head -1)
  xdotool windowfocus --sync "$w"; sleep 1
  eval "$(xdotool getwindowgeometry --shell "$w")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "${KV_OUT%.png}-market-returns.png"
  xdotool key Escape; sleep 0.3
'

# The printed report of the same plan, its pages as pictures.
./kestrovanda --report "$plan" "${out%.png}-report.pdf"
rm -f "${out%.png}"-report-*.png
pdftoppm -r 90 -png "${out%.png}-report.pdf" "${out%.png}-report"

echo "Saved $out and ${out%.png}-{tooltip,save-results,data-input,batch-variations,batch-grid,charts-estate,charts-money-left,charts-end-estates,charts-periods,market-returns}.png"
echo "Saved ${out%.png}-report.pdf and its pages ${out%.png}-report-*.png"
