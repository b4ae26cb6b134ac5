#!/usr/bin/env bash
# test-fuzz.sh: fuzzes the parameter file reader, read_params, the writer and
# the number parsers for about a minute, then the returns file reader for half
# a minute, with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer,
# starting from the real parameter files in tests/data/params and the shipped
# returns files in data/. Fails on any crash, sanitizer report, broken check or
# hang.
# Skips, saying so, only when clang with libFuzzer cannot be installed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${KV_FUZZ_SECONDS:-55}
returns_seconds=${KV_FUZZ_RETURNS_SECONDS:-30}

skip() {
    echo "test-fuzz.sh: SKIPPED: $*"
    exit 0
}

scripts/install-deps.sh fuzz || skip "could not install clang and libclang-rt-14-dev"
command -v clang++ >/dev/null || skip "clang++ not found after installing"

echo "test-fuzz.sh: building the fuzz targets in build-fuzz/"
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

# Runs one target for a while on a fresh working corpus filled by `seed`; the
# seed files themselves are never written to.
fuzz() {
    local target=$1 dict=$2 secs=$3 max_len=$4 seed=$5
    local corpus=build-fuzz/corpus-$target artifacts=build-fuzz/artifacts-$target log=build-fuzz/$target.log
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    "$seed" "$corpus"
    echo "test-fuzz.sh: fuzzing $target for ${secs} s"
    if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        build-fuzz/"$target" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
        -dict="$dict" -artifact_prefix="$artifacts"/ -print_final_stats=1 "$corpus" >"$log" 2>&1; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
        echo "test-fuzz.sh: $target: no crash, sanitizer report or hang in ${runs:-?} runs"
    else
        echo "test-fuzz.sh: FAILED: the fuzzer found a fault in $target; the end of its log ($log):" >&2
        tail -n 60 "$log" >&2
        echo "test-fuzz.sh: failing inputs:" >&2
        ls -l "$artifacts" >&2
        exit 1
    fi
}

seed_params() {
    cp tests/data/params/*.ini "$1"/
    if compgen -G "examples/*.ini" >/dev/null; then cp examples/*.ini "$1"/; fi
}

# The shipped data, its first lines alone, and the same with a byte order mark
# and CR LF line ends.
seed_returns() {
    cp data/*.csv "$1"/
    head -n 6 data/us-returns.csv >"$1"/short.csv
    printf '\xef\xbb\xbf' >"$1"/bom-crlf.csv
    sed 's/$/\r/' "$1"/short.csv >>"$1"/bom-crlf.csv
}

fuzz fuzz_paramfile fuzz/paramfile.dict "$seconds" 8192 seed_params
fuzz fuzz_returns fuzz/returns.dict "$returns_seconds" 16384 seed_returns
