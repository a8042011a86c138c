#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks as the packages build the library and runs them:
# load and save at 63 entries (the realistic size: 20 buttons), 100, 1,000,
# 10,000 and 100,000, each size in a process of its own, against Qt's read
# and parse, Qt's read, parse and walk into the same maps, and the floor
# (raw read, simdjson's parse, building the maps), then prints one table of
# paired ratios with their spread. docs/performance.md shows a run and says
# how to read it.
#
#   scripts/bench.sh [--qt6] [--sizes=63,100] [benchmark flags]
#                                            e.g. --benchmark_min_time=0.05
#
# --qt6 measures the Qt 6 build against Qt 6; --sizes= the sizes to run.
# Environment:
#   NAVCONFIG_QT_MAJOR_VERSION=6   the same as --qt6
#   NAVCONFIG_BENCH_FLAGS=release  CMake's Release (-O3) instead of the
#                                  packages' flags (dpkg-buildflags, -O2)
#   NAVCONFIG_BENCH_SIZES="63 100" the sizes to run
#   NAVCONFIG_BENCH_CPUS=0,1       pin every process to these cores
#   NAVCONFIG_BENCH_ON_DISK=1      files in the temporary directory, not /dev/shm
set -euo pipefail
cd "$(dirname "$0")/.."

qt_major=${NAVCONFIG_QT_MAJOR_VERSION:-5}
flags=${NAVCONFIG_BENCH_FLAGS:-packages}
sizes=${NAVCONFIG_BENCH_SIZES:-63 100 1000 10000 100000}
passed=()
for argument in "$@"; do
    case $argument in
        --qt6) qt_major=6 ;;
        --sizes=*) sizes=${argument#--sizes=}; sizes=${sizes//,/ } ;;
        *) passed+=("$argument") ;;
    esac
done
set -- "${passed[@]}"
build=build-bench$([ "$qt_major" = 5 ] || echo "-qt$qt_major")$([ "$flags" = packages ] && echo -pkg || true)
extras=(bench)
[ "$qt_major" = 5 ] || extras+=(qt6)
scripts/setup-debian.sh "${extras[@]}"
if [ "$flags" = packages ]; then
    # What debian/rules builds with: no CMake build type, dpkg's flags.
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS)" LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        cmake -S . -B $build -DCMAKE_BUILD_TYPE=None -DNAVCONFIG_BUILD_BENCHMARKS=ON \
        -DNAVCONFIG_BUILD_TESTS=OFF -DNAVCONFIG_BUILD_EXAMPLES=OFF \
        -DNAVCONFIG_QT_MAJOR_VERSION="$qt_major" >/dev/null
else
    cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DNAVCONFIG_BUILD_BENCHMARKS=ON \
        -DNAVCONFIG_BUILD_TESTS=OFF -DNAVCONFIG_BUILD_EXAMPLES=OFF \
        -DNAVCONFIG_QT_MAJOR_VERSION="$qt_major" >/dev/null
fi
cmake --build $build -j "$(nproc)" --target navconfig_bench >/dev/null

pin=()
[ -z "${NAVCONFIG_BENCH_CPUS:-}" ] || pin=(taskset -c "$NAVCONFIG_BENCH_CPUS")
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
for size in $sizes; do
    # Each benchmark runs five times, interleaved at random with the
    # others, so that the summary can pair the k-th run of an operation
    # with the k-th run of its baseline.
    "${pin[@]}" $build/bench/navconfig_bench --size="$size" --rows --benchmark_repetitions=5 \
        --benchmark_enable_random_interleaving=true "$@" >"$logs/$size"
    echo "$size entries done" >&2
done

echo "Qt $qt_major, $flags flags, files $([ -n "${NAVCONFIG_BENCH_ON_DISK:-}" ] && echo on disk || echo in /dev/shm)"
echo
echo "| operation | entries | navconfig | baseline | ratio | spread (runs) | page faults | target |"
echo "|---|---:|---:|---:|---:|---:|---:|---|"
# Operation by operation, each in the order of the sizes.
for size in $sizes; do grep -h '^row ' "$logs/$size" || true; done | sort -s -k2,2n | cut -d' ' -f3-
echo
for size in $sizes; do grep -h '^peak ' "$logs/$size" | cut -d' ' -f4- || true; done
