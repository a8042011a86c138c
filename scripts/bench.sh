#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks in Release and runs them: load and save at 60 (the
# realistic size: 20 buttons), 100, 10,000 and 100,000 entries against Qt's
# own parse and serialisation, then
# the table of ratios, cost per entry and peak memory. Arguments go to the
# benchmark program, e.g. --sizes=100 --benchmark_min_time=0.01 for a quick run.
# The table of a run on the development machine is in README.md, "Performance".
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DNAVCONFIG_BUILD_BENCHMARKS=ON -DNAVCONFIG_BUILD_TESTS=OFF \
    -DNAVCONFIG_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target navconfig_bench >/dev/null
# Each figure is the median of three runs: this machine's timings vary.
exec build-bench/bench/navconfig_bench --benchmark_color=false --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true "$@"
