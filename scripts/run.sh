#!/usr/bin/env bash
# run.sh: installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
scripts/install-deps.sh core ui
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs"
if [ -x build/ui/kestrovanda ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  # Started beside "Zelvaron Help.pdf", which Help > Contents opens from the
  # current directory; Debug.txt and Batch.txt are written there too.
  cd build/ui
  exec ./kestrovanda "$@"
fi
echo "No display available (or the desktop program is not built): running the command-line program on a sample plan."
exec build/cli/kestrovanda-cli run "$(pwd)/examples/couple-62.ini"
