#!/usr/bin/env bash
# test-windows.sh: cross-builds the core, its tests, kestrovanda-cli and the
# desktop program kestrovanda.exe for 64-bit Windows with MinGW-w64
# (statically linked), runs the tests under wine (the desktop program's own
# drive its window in-process, with wine's null graphics driver and no
# display), and compares the Windows and Linux kestrovanda-cli on the sample
# plans, a batch and a run with the run log: the same bytes, line ends aside
# (Windows writes CR LF); and the desktop program's first run of a plan with
# the Linux kestrovanda-cli's. Skips, saying so, only when the cross tools
# cannot be installed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
out="$root/build-win"

say() { echo "test-windows.sh: $*"; }
skip() {
    say "SKIPPED: $*"
    exit 0
}

scripts/install-deps.sh windows || skip "could not install the MinGW-w64 cross compiler, wine and the GoogleTest sources"
command -v x86_64-w64-mingw32-g++-posix >/dev/null || skip "x86_64-w64-mingw32-g++-posix not found after installing"
command -v wine >/dev/null || skip "wine not found after installing"
[ -f /usr/src/googletest/CMakeLists.txt ] || skip "no GoogleTest sources in /usr/src/googletest"

# A wine prefix of our own; no Mono or Gecko installers, no debug chatter.
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$out"
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# GoogleTest built from Debian's sources with the cross compiler, once.
gtest_root="$out/googletest-root"
if [ ! -f "$gtest_root/lib/cmake/GTest/GTestConfig.cmake" ]; then
    say "cross-building GoogleTest from /usr/src/googletest"
    cmake -S /usr/src/googletest -B "$out/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_root" >/dev/null
    cmake --build "$out/googletest" -j "$jobs" >/dev/null
    cmake --install "$out/googletest" >/dev/null
fi

say "cross-building the core, its tests, kestrovanda-cli and kestrovanda.exe in build-win/kv"
cmake -S . -B "$out/kv" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKV_UI=OFF -DKV_BENCH=OFF \
    -DGTest_DIR="$gtest_root/lib/cmake/GTest" >/dev/null
cmake --build "$out/kv" -j "$jobs"
wincli="$out/kv/cli/kestrovanda-cli.exe"

# Start the wine server once and keep it up while the programs run (the first
# start creates the prefix, which takes a few seconds).
# Its helper processes must not hold CTest's output pipes open, so they start
# here, with no terminal or pipe of ours.
say "starting wine"
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
# No display: windows, dialogs and painting go to wine's null graphics driver.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
unset DISPLAY WAYLAND_DISPLAY

say "running the tests under wine"
# The desktop program's test writes the mode lines of its first run of couple-62.ini here.
gui_lines="$out/desktop-run-lines.txt"
rm -f "$gui_lines"
# A test program that failed is run once more: wine on a loaded machine now
# and then fails to start a child program or hand back its exit status (seen
# as status -1 in the command line's tests); a real fault fails both times.
(cd "$out/kv" && KV_WIN32_RUN_LINES="Z:$gui_lines" ctest --output-on-failure --repeat until-pass:2)

# The Linux kestrovanda-cli of the same sources.
if [ -f build/CMakeCache.txt ]; then
    lincli_dir=build
else
    lincli_dir="$out/linux"
    cmake -S . -B "$lincli_dir" -G Ninja -DKV_UI=OFF -DKV_TESTS=OFF >/dev/null
fi
cmake --build "$lincli_dir" -j "$jobs" --target kestrovanda-cli >/dev/null
lincli="$root/$lincli_dir/cli/kestrovanda-cli"
[ -x "$lincli" ] || lincli="$lincli_dir/cli/kestrovanda-cli"

# Runs one kestrovanda-cli command on Linux and on Windows, each in its own copy
# of the plans, and compares the exit status, standard output (the path in the
# "Reading parameter file" line aside) and every file the command left behind.
# Both exit statuses must be the expected one (0 for a command that should
# succeed): two programs failing alike are no pass.
cmp_dir="$out/compare"
rm -rf "$cmp_dir"
failures=0
compare() {
    local name=$1 expected=$2
    shift 2
    local lin="$cmp_dir/$name/linux" win="$cmp_dir/$name/windows"
    mkdir -p "$lin" "$win"
    cp "$cmp_dir/plans/"* "$lin/"
    cp "$cmp_dir/plans/"* "$win/"
    local lin_rc=0 win_rc=0
    (cd "$lin" && "$lincli" "$@" >stdout.txt 2>stderr.txt) || lin_rc=$?
    (cd "$win" && wine "$wincli" "$@" >stdout.txt 2>stderr.txt) || win_rc=$?
    local problem="" written=0 path f
    [ "$lin_rc" = "$expected" ] || problem="exit status $lin_rc on Linux, $expected expected"
    [ "$win_rc" = "$expected" ] || problem="$problem; exit status $win_rc on Windows, $expected expected"
    for path in "$lin"/*; do
        f=$(basename "$path")
        [ "$f" = stderr.txt ] && continue
        if [ ! -f "$win/$f" ]; then
            problem="$problem; $f missing on Windows"
            continue
        fi
        cmp -s "$path" "$cmp_dir/plans/$f" || written=$((written + 1))
        if ! diff <(sed -e "$reading" "$path") <(tr -d '\r' <"$win/$f" | sed -e "$reading") >/dev/null; then
            problem="$problem; $f differs"
        fi
        # Text mode on Windows: every line of a written file ends with CR LF.
        if [ "$f" != stdout.txt ] && [ -s "$win/$f" ] && ! cmp -s "$win/$f" "$cmp_dir/plans/$f" &&
            grep -q $'[^\r]$\|^$' "$win/$f"; then
            problem="$problem; $f has lines without CR LF on Windows"
        fi
    done
    for path in "$win"/*; do
        f=$(basename "$path")
        [ -e "$lin/$f" ] || problem="$problem; $f written only on Windows"
    done
    if [ -n "$problem" ]; then
        say "DIFFERENT: $name (${problem#; }); see $cmp_dir/$name"
        failures=$((failures + 1))
    else
        say "same on Linux and Windows: $name (status $lin_rc, $((written - 1)) files written, $(wc -l <"$lin/stdout.txt") lines of output)"
    fi
}
# The path in the "Reading parameter file" line is the platform's own.
reading='s/^Reading parameter file ".*"\.\.\.$/Reading parameter file/'

mkdir -p "$cmp_dir/plans"
cp examples/*.ini data/us-returns.csv "$cmp_dir/plans/"
# A short plan with the run log and mode 1's debug lines on.
sed -e 's/^num_sims .*/num_sims                = 6/' -e 's/^logs .*/logs                    = Y/' \
    -e 's/^debug .*/debug                   = Y/' examples/lean-60.ini >"$cmp_dir/plans/logged.ini"

for plan in examples/*.ini; do
    base=$(basename "$plan" .ini)
    compare "run-$base" 0 run "$base.ini" --repeat 2 --save --detail --histogram
done
compare batch-couple-62 0 batch couple-62.ini --save --histogram
compare batch-widow-70 0 batch widow-70.ini
compare run-log 0 run logged.ini --repeat 2 --save
compare new-plan 0 new fresh.ini
compare save-plan 0 save couple-62.ini tidy.ini
# The returns file's figures are printed with two decimals: the same on both.
compare returns-us 0 returns us-returns.csv
# A plan that is not there: a usage error (2) on both sides.
compare missing-plan 2 run missing.ini

# The desktop program calls the same core: its run shows the command-line program's rates.
mkdir -p "$cmp_dir/desktop-run"
cp "$cmp_dir/plans/"* "$cmp_dir/desktop-run/"
lin_lines=$(cd "$cmp_dir/desktop-run" && "$lincli" run couple-62.ini | grep '^Mode ' || true)
if [ ! -s "$gui_lines" ]; then
    say "DIFFERENT: the desktop program's test wrote no run lines to $gui_lines"
    failures=$((failures + 1))
elif [ "$(tr -d '\r' <"$gui_lines")" != "$lin_lines" ]; then
    say "DIFFERENT: the desktop program's run of couple-62.ini and Linux kestrovanda-cli's (see $gui_lines)"
    failures=$((failures + 1))
else
    say "same on Linux and Windows: the desktop program's run of couple-62.ini ($(wc -l <"$gui_lines") mode lines)"
fi

if [ "$failures" -ne 0 ]; then
    say "FAILED: $failures comparisons differ between Linux and Windows"
    exit 1
fi
say "passed: the Windows tests under wine (the desktop program's included), and the same outputs on Linux and Windows"
