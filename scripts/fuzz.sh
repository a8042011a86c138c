#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer), replays the committed regression cases, then
# fuzzes each target for SECONDS (default 60), seeded from fuzz/seeds and,
# where it lies beside the project, the public JSON test suite.
#
#   scripts/fuzz.sh [--qt6] [SECONDS [TARGET]]
#
# TARGET (ButtonFileFuzzer, NavFileFuzzer or FastReadFuzzer) runs one target alone, so that
# both can run side by side on two cores after one build.
# New inputs collect in build-fuzz/corpus-*; a crash stops the run and leaves
# its input in build-fuzz/artifacts (commit it to fuzz/regressions/).
# --qt6 fuzzes the Qt 6 build (preset fuzz-qt6, in build-fuzz-qt6) against
# Qt 6's own parser and serialiser; NAVCONFIG_QT_MAJOR_VERSION=6 in the
# environment does the same.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=fuzz
if [ "${1:-}" = --qt6 ]; then
    shift
    preset=fuzz-qt6
elif [ "${NAVCONFIG_QT_MAJOR_VERSION:-5}" = 6 ]; then
    preset=fuzz-qt6
fi
build=build-$preset
seconds=${1:-60}
targets=(${2:-ButtonFileFuzzer NavFileFuzzer FastReadFuzzer})

extras=(fuzz)
[ $preset = fuzz ] || extras+=(qt6)
scripts/setup-debian.sh "${extras[@]}"
cmake --preset $preset >/dev/null
cmake --build --preset $preset -j "$(nproc)" >/dev/null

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
