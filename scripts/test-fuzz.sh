#!/usr/bin/env bash
# test-fuzz.sh: fuzzes the parameter file reader, read_params, the writer and
# the number parsers for about a minute with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer, starting from the real parameter files in
# tests/data/params. Fails on any crash, sanitizer report, broken check or hang.
# Skips, saying so, only when clang with libFuzzer cannot be installed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${KV_FUZZ_SECONDS:-55}

skip() {
    echo "test-fuzz.sh: SKIPPED: $*"
    exit 0
}

scripts/install-deps.sh fuzz || skip "could not install clang and libclang-rt-14-dev"
command -v clang++ >/dev/null || skip "clang++ not found after installing"

echo "test-fuzz.sh: building the fuzz target in build-fuzz/"
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

# A fresh working corpus each run, seeded with the real parameter files; the
# seed directories themselves are never written to.
corpus=build-fuzz/corpus
rm -rf "$corpus" build-fuzz/artifacts
mkdir -p "$corpus" build-fuzz/artifacts
cp tests/data/params/*.ini "$corpus"/
if compgen -G "examples/*.ini" >/dev/null; then cp examples/*.ini "$corpus"/; fi

echo "test-fuzz.sh: fuzzing for ${seconds} s"
log=build-fuzz/fuzz.log
if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build-fuzz/fuzz_paramfile -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -dict=fuzz/paramfile.dict -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 \
    "$corpus" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    echo "test-fuzz.sh: no crash, sanitizer report or hang in ${runs:-?} runs"
else
    echo "test-fuzz.sh: FAILED: the fuzzer found a fault; the end of its log ($log):" >&2
    tail -n 60 "$log" >&2
    echo "test-fuzz.sh: failing inputs:" >&2
    ls -l build-fuzz/artifacts >&2
    exit 1
fi
