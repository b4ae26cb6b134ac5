#!/usr/bin/env bash
# breaks.sh: plays every deliberate break recorded in tests/breaks/ and says
# which one the tests let pass. Not part of CI: it builds once per break.
#
# Each tests/breaks/*.patch is a small change to the sources (a unified diff,
# as `git diff` writes it) after a header of lines saying what it breaks:
#   area: the area of the code (as in tests/BREAKS.md)
#   change: the change in words
#   run: a test program (a build target) and its arguments, e.g.
#        core_tests --gtest_filter=ReturnsKeys.*   (one line per program)
# For each break the script copies the working tree (as it is, uncommitted
# changes included) into one scratch folder, applies the change, builds the
# programs its run lines name, runs them, and takes the change back. The
# scratch build is kept between breaks and between runs of the script, and
# ccache is used when it is installed, so that a break recompiles one file.
#
#   scripts/breaks.sh [options] [NAME...]
#     NAME         breaks whose file name contains NAME (default: all)
#     --whole      run each named program whole, without its arguments
#     --suite      build everything and run the whole suite (ctest) per break
#     --list       list the breaks and their run lines, and stop
#     --no-baseline  skip the run of the untouched tree first
#     -j N         build jobs (default: the number of processors)
#   KV_BREAKS_DIR  the scratch folder (default: $TMPDIR/kv-breaks-$USER); the
#                  copy is in src/ there, its build in src/build/
#   KV_BREAKS_TIMEOUT  seconds a program may run (default 900)
#
# Exit status: 0 when every break was caught; 1 when one passed, did not
# apply or did not build, or when the untouched tree fails its tests.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
root=$(pwd)

whole=0 suite=0 list=0 baseline=1
jobs=$(nproc 2>/dev/null || echo 2)
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --whole) whole=1 ;;
    --suite) suite=1 ;;
    --list) list=1 ;;
    --no-baseline) baseline=0 ;;
    -j) jobs="$2"; shift ;;
    -j*) jobs="${1#-j}" ;;
    -h|--help) sed -n '2,/^set -uo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "breaks.sh: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1") ;;
  esac
  shift
done

breaks=()
for f in tests/breaks/*.patch; do
  [ -e "$f" ] || continue
  if [ ${#names[@]} -gt 0 ]; then
    keep=0
    for n in "${names[@]}"; do case "${f##*/}" in *"$n"*) keep=1 ;; esac; done
    [ $keep = 1 ] || continue
  fi
  breaks+=("$f")
done
if [ ${#breaks[@]} -eq 0 ]; then
  echo "breaks.sh: no break matches" >&2
  exit 2
fi

header() { sed -n "s/^$2: *//p" "$1"; }

if [ $list = 1 ]; then
  for f in "${breaks[@]}"; do
    echo "$(basename "$f" .patch)  [$(header "$f" area)] $(header "$f" change)"
    header "$f" run | sed 's/^/    run: /'
  done
  exit 0
fi

scratch=${KV_BREAKS_DIR:-${TMPDIR:-/tmp}/kv-breaks-${USER:-$(id -u)}}
src=$scratch/src
# The build folder sits inside the copy, as build/ does in a checkout: the
# compiler is then given the same relative paths as there, and ccache (told
# not to mind the folder it runs in) finds what a build of the checkout put in it.
build=$src/build
log=$scratch/log
export CCACHE_NOHASHDIR=true
timeout_s=${KV_BREAKS_TIMEOUT:-900}
mkdir -p "$src" "$build" "$log"

# The working tree into the scratch copy: only files that differ are copied,
# so the build there recompiles only what changed.
echo "== copying the tree to $src"
(cd "$root" && git ls-files -co --exclude-standard -z) > "$scratch/files"
while IFS= read -r -d '' f; do
  [ -f "$root/$f" ] || continue
  if ! cmp -s "$root/$f" "$src/$f" 2>/dev/null; then
    mkdir -p "$src/$(dirname "$f")"
    # A fresh time, not the tree's: a file changed since the copy's last
    # build may be older than that build's objects, which would then stand.
    cp "$root/$f" "$src/$f"
  fi
done < "$scratch/files"
# Files no longer in the tree go, so that a glob of the build does not find them.
(cd "$src" && find . -path ./build -prune -o -type f -printf '%P\0') | sort -z > "$scratch/have"
sort -z "$scratch/files" > "$scratch/want"
comm -z -23 "$scratch/have" "$scratch/want" | (cd "$src" && xargs -0 -r rm -f)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
echo "== configuring $build"
if ! cmake -S "$src" -B "$build" -G Ninja -DKV_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" \
  > "$log/configure.txt" 2>&1; then
  cat "$log/configure.txt" >&2
  exit 1
fi

export QT_QPA_PLATFORM=offscreen KESTROVANDA_NO_SETTINGS=1

# The programs of a break, one run line each: "program args..."
runs_of() {
  header "$1" run | while read -r prog args; do
    if [ $whole = 1 ]; then echo "$prog"; else echo "$prog $args"; fi
  done
}

# Builds the programs of the run lines on standard input (or everything
# with --suite); output to $1.
build_for() {
  local out=$1 targets
  if [ $suite = 1 ]; then
    nice cmake --build "$build" -j "$jobs" > "$out" 2>&1
    return
  fi
  targets=$(cut -d' ' -f1 | sort -u | tr '\n' ' ')
  # shellcheck disable=SC2086
  nice cmake --build "$build" -j "$jobs" --target $targets > "$out" 2>&1
}

# Runs the run lines on standard input (or the suite); 0 when all passed.
run_for() {
  local out=$1 rc=0 prog args exe
  : > "$out"
  if [ $suite = 1 ]; then
    (cd "$build" && ctest -j "$jobs" --timeout "$timeout_s" > "$out" 2>&1)
    return
  fi
  while read -r prog args; do
    exe=$(find "$build" -type f -name "$prog" -perm -u+x | head -1)
    if [ -z "$exe" ]; then
      echo "breaks.sh: no program $prog in $build" >> "$out"
      rc=1
      continue
    fi
    echo "== $prog $args" >> "$out"
    # shellcheck disable=SC2086
    (cd "$(dirname "$exe")" && timeout "$timeout_s" nice "$exe" $args < /dev/null) >> "$out" 2>&1 || rc=1
  done
  return $rc
}

applied=""
take_back() {
  if [ -n "$applied" ]; then
    (cd "$src" && patch -s -p1 -R --no-backup-if-mismatch < "$root/$applied") || echo "breaks.sh: could not take back $applied" >&2
    applied=""
  fi
}
trap 'take_back; exit 130' INT TERM

if [ $baseline = 1 ]; then
  echo "== the untouched tree"
  for f in "${breaks[@]}"; do runs_of "$f"; done | sort -u > "$scratch/all-runs"
  if ! build_for "$log/baseline-build.txt" < "$scratch/all-runs"; then
    tail -40 "$log/baseline-build.txt" >&2
    echo "breaks.sh: the untouched tree does not build" >&2
    exit 1
  fi
  if ! run_for "$log/baseline-run.txt" < "$scratch/all-runs"; then
    grep -E '^\[  FAILED|^FAIL!|Failed|^== ' "$log/baseline-run.txt" | tail -40 >&2
    echo "breaks.sh: the untouched tree fails its tests (see $log/baseline-run.txt)" >&2
    exit 1
  fi
fi

caught=0 passed=() broken=()
for f in "${breaks[@]}"; do
  name=$(basename "$f" .patch)
  printf '%-44s ' "$name"
  if ! (cd "$src" && patch -s -p1 --dry-run --no-backup-if-mismatch < "$root/$f" > /dev/null 2>&1); then
    echo "DOES NOT APPLY"
    broken+=("$name (does not apply)")
    continue
  fi
  (cd "$src" && patch -s -p1 --no-backup-if-mismatch < "$root/$f" > /dev/null)
  applied=$f
  if ! runs_of "$f" | build_for "$log/$name-build.txt"; then
    echo "DOES NOT BUILD (see $log/$name-build.txt)"
    broken+=("$name (does not build)")
  elif runs_of "$f" | run_for "$log/$name-run.txt"; then
    echo "PASSED: no test caught it"
    passed+=("$name")
  else
    failing=$(grep -hoE '^\[  FAILED  \] [A-Za-z0-9_/.]+|^FAIL!  : [A-Za-z0-9_:]+|timed out' "$log/$name-run.txt" |
      sed -E 's/^\[  FAILED  \] //; s/^FAIL!  : //' | sort -u | head -3 | tr '\n' ' ')
    echo "caught ${failing:+($failing)}"
    caught=$((caught + 1))
  fi
  take_back
done

echo
echo "$caught of ${#breaks[@]} breaks caught."
for n in "${passed[@]}"; do echo "PASSED: $n"; done
for n in "${broken[@]}"; do echo "ERROR: $n"; done
[ ${#passed[@]} -eq 0 ] && [ ${#broken[@]} -eq 0 ]
