#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds navconfig with its tests and runs them all.
#
#   scripts/test.sh [--qt6 | --preset NAME] [CMake arguments]
#
# The variant is a configure preset of CMakePresets.json: "default" (Qt 5,
# into build/), --qt6 for "qt6" (build-qt6/), or any other with --preset,
# e.g. --preset asan. Further arguments go to CMake's configure step;
# NAVCONFIG_BUILD_DIR builds elsewhere than the preset's directory.
# -DNAVCONFIG_QT_MAJOR_VERSION=6 as the first argument is taken as --qt6.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=default
case ${1:-} in
    --qt6 | -DNAVCONFIG_QT_MAJOR_VERSION=6) preset=qt6; shift ;;
    --preset) preset=$2; shift 2 ;;
    --preset=*) preset=${1#--preset=}; shift ;;
esac

extras=()
case $preset in *qt6) extras+=(qt6) ;; esac
scripts/setup-debian.sh "${extras[@]}"
if [ -n "${NAVCONFIG_BUILD_DIR:-}" ]; then
    cmake --preset "$preset" -B "$NAVCONFIG_BUILD_DIR" "$@"
    cmake --build "$NAVCONFIG_BUILD_DIR" -j "$(nproc)"
    ctest --test-dir "$NAVCONFIG_BUILD_DIR" --output-on-failure -j "$(nproc)"
else
    cmake --preset "$preset" "$@"
    cmake --build --preset "$preset" -j "$(nproc)"
    ctest --preset "$preset" -j "$(nproc)"
fi
