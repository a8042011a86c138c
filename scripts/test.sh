#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds navconfig with its tests and runs them all.
# The build goes to build/ (or $NAVCONFIG_BUILD_DIR); extra arguments go to
# CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
build_dir=${NAVCONFIG_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DNAVCONFIG_BUILD_TESTS=ON "$@"
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
