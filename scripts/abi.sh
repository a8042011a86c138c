#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Guards the ABI of libnavconfig.so.1: hosts compile ST_NODE's members and
# CJsonOpt's size into themselves, so any change of the public types or the
# exported symbols breaks every host built before it.
#
#   scripts/abi.sh check    compares a fresh build with abi/libnavconfig.so.1.abi
#                           and fails on any change (CI runs this)
#   scripts/abi.sh update   rewrites the baseline, on purpose only
#
# The rule: a change that abidiff reports needs a new SOVERSION (the major
# version in project()), and the baseline is updated in the same commit.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-check}
baseline=abi/libnavconfig.so.1.abi
build_dir=${NAVCONFIG_ABI_BUILD_DIR:-build-abi}

scripts/setup-debian.sh abi
# Debug information carries the types; the build type matches the packages'.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAVCONFIG_BUILD_TESTS=OFF \
    -DNAVCONFIG_BUILD_EXAMPLES=OFF -DNAVCONFIG_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target navconfig >/dev/null
library=$(realpath "$build_dir"/libnavconfig.so.1)

case $mode in
    update)
        abidw --no-corpus-path --no-comp-dir-path --no-show-locs --out-file "$baseline" \
            "$library"
        echo "abi: baseline written to $baseline"
        ;;
    check)
        if ! abidiff "$baseline" "$library"; then
            echo "abi: the library's ABI differs from $baseline (see above)."
            echo "An ABI change needs a new SOVERSION; then run scripts/abi.sh update."
            exit 1
        fi
        echo "abi: unchanged against $baseline"
        ;;
    *) echo "usage: scripts/abi.sh check|update" >&2; exit 2 ;;
esac
