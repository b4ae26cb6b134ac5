#!/usr/bin/env bash
# run.sh: installs what is missing, builds the two programs and the user
# guide (not the tests or the benchmarks), and starts the program.
set -euo pipefail
# A plan named here keeps meaning the file it names from where run.sh was started.
args=()
for a in "$@"; do
  if [ -e "$a" ]; then args+=("$(realpath "$a")"); else args+=("$a"); fi
done
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
scripts/install-deps.sh core ui
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs" --target kestrovanda kestrovanda-cli help_pdf
if [ -x build/ui/kestrovanda ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  # Started beside "Zelvaron Help.pdf", which Help > Contents opens from the
  # current directory; Debug.txt and Batch.txt are written there too.
  cd build/ui
  exec ./kestrovanda ${args[@]+"${args[@]}"}
fi
echo "No display available (or the desktop program is not built): running the command-line program on a sample plan."
exec build/cli/kestrovanda-cli run "$(pwd)/examples/couple-62.ini"
