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
# NAVCONFIG_QT_MAJOR_VERSION=6 in the environment fuzzes the Qt 6 build, in
# build-fuzz-qt6, against Qt 6's own parser and serialiser.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
qt_major=${NAVCONFIG_QT_MAJOR_VERSION:-5}
build=build-fuzz$([ "$qt_major" = 5 ] || echo "-qt$qt_major")
targets=(${2:-ButtonFileFuzzer NavFileFuzzer FastReadFuzzer})

scripts/setup-debian.sh fuzz
CXX=clang++ cmake -S . -B $build -DNAVCONFIG_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNAVCONFIG_BUILD_TESTS=OFF -DNAVCONFIG_BUILD_EXAMPLES=OFF -DNAVCONFIG_BUILD_BENCHMARKS=OFF \
    -DNAVCONFIG_QT_MAJOR_VERSION="$qt_major" >/dev/null
cmake --build $build -j "$(nproc)" >/dev/null

# Qt's JSON parser leaks an object that a later member of the same name
# replaces, which the fuzzers find at once; leaks of the library are checked
# by the sanitizer run of the test suite.
export ASAN_OPTIONS=detect_leaks=0
corpus_cases=tests/data/json-test-suite/test_parsing
mkdir -p $build/artifacts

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
        $build/fuzz/$target "${regressions[@]}" >/dev/null 2>&1 ||
            { echo "$target: a regression case fails"; $build/fuzz/$target "${regressions[@]}"; exit 1; }
    fi
    work=$build/corpus-$target
    mkdir -p "$work"
    dirs=("$work" "$seeds" "$corpus_cases")
    log=$build/$target.log
    if ! $build/fuzz/$target -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
            -artifact_prefix=$build/artifacts/ -print_final_stats=1 "${dirs[@]}" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "$target: failed; the input is in $build/artifacts"
        exit 1
    fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    echo "$target: $runs executions in ${seconds} s, no failure"
done
