#!/usr/bin/env bash
# test.sh: the whole test suite on a fresh machine: installs what is missing,
# builds and runs every test, then all of them once more under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the further checks in scripts/test-*.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-deps.sh core ui

echo "== build and test"
# Configured for /usr, where the Debian package installs, so that the package
# check (scripts/test-package.sh) reuses this tree as it is.
cmake -S . -B build -G Ninja -DKV_BENCH=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build -j "$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

echo "== sanitizers (core, cli)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_UI=OFF >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")

echo "== sanitizers (desktop)"
# The desktop program's tests in a build of their own. What Qt itself or its
# system libraries report (and only that) is suppressed, each entry in
# tests/sanitizers/ saying what it is; a report in our code fails the run.
cmake -S . -B build-asan-ui -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_UI=ON -DKV_CLI=OFF \
  -DKV_BENCH=OFF >/dev/null
asan_env=(QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1
  LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
  UBSAN_OPTIONS="print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp")
# The build runs the help document's writer, a Qt program under the sanitizers too.
env "${asan_env[@]}" cmake --build build-asan-ui -j "$jobs" --target desktop_tests
(cd build-asan-ui && env "${asan_env[@]}" ctest -L desktop --output-on-failure -j "$jobs")

# Further checks (fuzzing, the Debian package, the Windows build): each script
# says what it runs or skips. A step that is not executable fails the run:
# passed over, its checks would silently stop.
for step in scripts/test-*.sh; do
  if [ ! -x "$step" ]; then
    echo "test.sh: $step is not executable (chmod +x $step)" >&2
    exit 1
  fi
  echo "== $step"
  "$step"
done
echo "All tests passed."
