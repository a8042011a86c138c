#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer), replays the committed regression cases, then
# fuzzes each target for SECONDS (default 60), seeded from fuzz/seeds and,
# where it lies beside the project, the public JSON test suite.
#
#   scripts/fuzz.sh [SECONDS [TARGET]]
#
# TARGET (ButtonFileFuzzer, NavFileFuzzer or FastReadFuzzer) runs one target alone, so that
# both can run side by side on two cores after one build.
# New inputs collect in build-fuzz/corpus-*; a crash stops the run and leaves
# its input in build-fuzz/artifacts (commit it to fuzz/regressions/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(${2:-ButtonFileFuzzer NavFileFuzzer FastReadFuzzer})

scripts/setup-debian.sh fuzz
CXX=clang++ cmake -S . -B build-fuzz -DNAVCONFIG_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNAVCONFIG_BUILD_TESTS=OFF -DNAVCONFIG_BUILD_EXAMPLES=OFF -DNAVCONFIG_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" >/dev/null

# Qt's JSON parser leaks an object that a later member of the same name
# replaces, which the fuzzers find at once; leaks of the library are checked
# by the sanitizer run of the test suite.
export ASAN_OPTIONS=detect_leaks=0
corpus_cases=tests/data/json-test-suite/test_parsing
mkdir -p build-fuzz/artifacts

# Every committed case: libFuzzer names its finds crash-<sha1>, oom-<sha1>
# and timeout-<sha1>, without an extension.
regressions=()
for case in fuzz/regressions/*; do
    [ "$(basename "$case")" = README.md ] || regressions+=("$case")
done

for target in "${targets[@]}"; do
    case $target in
        ButtonFileFuzzer) seeds=fuzz/seeds/buttons ;;
        NavFileFuzzer) seeds=fuzz/seeds/navigation ;;
        FastReadFuzzer) seeds=fuzz/seeds/fastread ;;
    esac
    if [ ${#regressions[@]} -gt 0 ]; then
        build-fuzz/fuzz/$target "${regressions[@]}" >/dev/null 2>&1 ||
            { echo "$target: a regression case fails"; build-fuzz/fuzz/$target "${regressions[@]}"; exit 1; }
    fi
    work=build-fuzz/corpus-$target
    mkdir -p "$work"
    dirs=("$work" "$seeds" "$corpus_cases")
    dirs+=("$corpus_cases")
    log=build-fuzz/$target.log
    if ! build-fuzz/fuzz/$target -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
            -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 "${dirs[@]}" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "$target: failed; the input is in build-fuzz/artifacts"
        exit 1
    fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    echo "$target: $runs executions in ${seconds} s, no failure"
done
