#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks in Release and runs them: load and save at 63 (the
# realistic size: 20 buttons), 100, 1,000, 10,000 and 100,000 entries against
# Qt's own parse and serialisation, with reading the bytes and simdjson's
# parse as reference rows, then the table of paired ratios with their spread
# and the peak memory. Arguments go to the benchmark program, e.g.
# --sizes=100 --benchmark_min_time=0.01 for a quick run.
# The table of a run on the development machine is in README.md, "Performance".
# NAVCONFIG_QT_MAJOR_VERSION=6 in the environment measures the Qt 6 build,
# in build-bench-qt6, against Qt 6's own parse and serialisation.
set -euo pipefail
cd "$(dirname "$0")/.."

qt_major=${NAVCONFIG_QT_MAJOR_VERSION:-5}
build=build-bench$([ "$qt_major" = 5 ] || echo "-qt$qt_major")
scripts/setup-debian.sh bench
cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DNAVCONFIG_BUILD_BENCHMARKS=ON -DNAVCONFIG_BUILD_TESTS=OFF \
    -DNAVCONFIG_BUILD_EXAMPLES=OFF -DNAVCONFIG_QT_MAJOR_VERSION="$qt_major" >/dev/null
cmake --build $build -j "$(nproc)" --target navconfig_bench >/dev/null
# Each benchmark runs five times, interleaved at random with the others, so
# that the summary can pair the runs of an operation and of its baseline.
exec $build/bench/navconfig_bench --benchmark_color=false --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true "$@"
