#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds navconfig with its tests and runs them all.
# The build goes to build/ (or $NAVCONFIG_BUILD_DIR); extra arguments go to
# CMake's configure step, -DNAVCONFIG_QT_MAJOR_VERSION=6 for the Qt 6 build.
set -euo pipefail
cd "$(dirname "$0")/.."

extras=()
for argument in "$@"; do
    [ "$argument" = -DNAVCONFIG_QT_MAJOR_VERSION=6 ] && extras+=(qt6)
done
scripts/setup-debian.sh "${extras[@]}"
build_dir=${NAVCONFIG_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DNAVCONFIG_BUILD_TESTS=ON "$@"
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
