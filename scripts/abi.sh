#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Guards the ABI of libnavconfig.so.1 and of libnavconfig-qt6.so.1, its Qt 6
# build: hosts compile ST_NODE's members and CJsonOpt's size into
# themselves, so any change of the public types or the exported symbols
# breaks every host built before it.
#
#   scripts/abi.sh check [6]    compares a fresh build with
#                               abi/libnavconfig.so.1.abi (with 6: the Qt 6
#                               build with abi/libnavconfig-qt6.so.1.abi) and
#                               fails on any change (CI runs both)
#   scripts/abi.sh update [6]   rewrites the baseline, on purpose only
#
# The rule: a change that abidiff reports needs a new SOVERSION (the major
# version in project()), and the baseline is updated in the same commit.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-check}
qt_major=${2:-5}
case $qt_major in
    5) name=navconfig extras=(abi) ;;
    6) name=navconfig-qt6 extras=(abi qt6) ;;
    *) echo "usage: scripts/abi.sh check|update [5|6]" >&2; exit 2 ;;
esac
baseline=abi/lib$name.so.1.abi
build_dir=${NAVCONFIG_ABI_BUILD_DIR:-build-abi-qt$qt_major}

scripts/setup-debian.sh "${extras[@]}"
# Debug information carries the types; the build type matches the packages'.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAVCONFIG_BUILD_TESTS=OFF \
    -DNAVCONFIG_BUILD_EXAMPLES=OFF -DNAVCONFIG_BUILD_BENCHMARKS=OFF \
    -DNAVCONFIG_QT_MAJOR_VERSION="$qt_major" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target navconfig >/dev/null
library=$(realpath "$build_dir"/lib$name.so.1)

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
    *) echo "usage: scripts/abi.sh check|update [5|6]" >&2; exit 2 ;;
esac
