#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Guards the ABI of libnavconfig.so.1 and of libnavconfig-qt6.so.1, its Qt 6
# build: hosts compile ST_NODE's members and CJsonOpt's size into
# themselves, so any change of the public types or the exported symbols
# breaks every host built before it.
#
#   scripts/abi.sh [--qt6] check    compares a fresh build with
#                                   abi/libnavconfig.so.1.abi (with --qt6:
#                                   the Qt 6 build with
#                                   abi/libnavconfig-qt6.so.1.abi) and fails
#                                   on any change (CI runs both)
#   scripts/abi.sh [--qt6] update   rewrites the baseline, on purpose only
#
# "check 6" and "update 6" are the older spelling of --qt6. The builds are
# the presets abi and abi-qt6 (NAVCONFIG_ABI_BUILD_DIR builds elsewhere).
# The rule: a change that abidiff reports needs a new SOVERSION (the major
# version in project()), and the baseline is updated in the same commit.
set -euo pipefail
cd "$(dirname "$0")/.."
qt6=false
if [ "${1:-}" = --qt6 ]; then
    qt6=true
    shift
fi
mode=${1:-check}
case ${2:-5} in
    5) ;;
    6) qt6=true ;;
    *) echo "usage: scripts/abi.sh [--qt6] check|update" >&2; exit 2 ;;
esac
if $qt6; then
    name=navconfig-qt6 preset=abi-qt6 extras=(abi qt6)
else
    name=navconfig preset=abi extras=(abi)
fi
baseline=abi/lib$name.so.1.abi

scripts/setup-debian.sh "${extras[@]}"
# Debug information carries the types; the build type matches the packages'.
if [ -n "${NAVCONFIG_ABI_BUILD_DIR:-}" ]; then
    build_dir=$NAVCONFIG_ABI_BUILD_DIR
    cmake --preset $preset -B "$build_dir" >/dev/null
    cmake --build "$build_dir" -j "$(nproc)" --target navconfig >/dev/null
else
    build_dir=build-$preset
    cmake --preset $preset >/dev/null
    cmake --build --preset $preset -j "$(nproc)" >/dev/null
fi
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
    *) echo "usage: scripts/abi.sh [--qt6] check|update" >&2; exit 2 ;;
esac
