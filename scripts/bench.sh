#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks in Release and runs them: load and save at 63 (the
# realistic size: 20 buttons), 100, 1,000, 10,000 and 100,000 entries against
# Qt's own parse and serialisation, with reading the bytes and simdjson's
# parse as reference rows, then the table of paired ratios with their spread
# and the peak memory.
#
#   scripts/bench.sh [--qt6] [benchmark flags]
#
# --qt6 measures the Qt 6 build (preset bench-qt6, in build-bench-qt6)
# against Qt 6's own parse and serialisation; NAVCONFIG_QT_MAJOR_VERSION=6 in
# the environment does the same. Other arguments go to the benchmark
# program, e.g. --sizes=100 --benchmark_min_time=0.01 for a quick run.
# The tables of a run on the development machine are in docs/performance.md.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=bench
if [ "${1:-}" = --qt6 ]; then
    shift
    preset=bench-qt6
elif [ "${NAVCONFIG_QT_MAJOR_VERSION:-5}" = 6 ]; then
    preset=bench-qt6
fi
extras=(bench)
[ $preset = bench ] || extras+=(qt6)
scripts/setup-debian.sh "${extras[@]}"
cmake --preset $preset >/dev/null
cmake --build --preset $preset -j "$(nproc)" >/dev/null
# Each benchmark runs five times, interleaved at random with the others, so
# that the summary can pair the runs of an operation and of its baseline.
exec build-$preset/bench/navconfig_bench --benchmark_color=false --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true "$@"
