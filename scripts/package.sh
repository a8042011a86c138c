#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages libnavconfig1 and libnavconfig-dev for /usr into
# dist/ (or OUT_DIR), from a build tree of their own (build-package, or
# BUILD_DIR). Further arguments go to CMake's configure step:
# -DNAVCONFIG_QT_MAJOR_VERSION=6 makes libnavconfig-qt6-1 and
# libnavconfig-qt6-dev.
#
#   scripts/package.sh [OUT_DIR [BUILD_DIR [CMAKE_ARGUMENTS...]]]
set -euo pipefail
cd "$(dirname "$0")/.."
out_dir=$(realpath -m "${1:-dist}")
build_dir=${2:-build-package}

scripts/setup-debian.sh
cmake -S . -B "$build_dir" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNAVCONFIG_BUILD_TESTS=OFF -DNAVCONFIG_BUILD_EXAMPLES=OFF -DNAVCONFIG_BUILD_BENCHMARKS=OFF \
    "${@:3}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" >/dev/null
mkdir -p "$out_dir"
(cd "$build_dir" && cpack -G DEB -B "$out_dir/cpack" >/dev/null)
mv "$out_dir"/cpack/*.deb "$out_dir"/
rm -rf "$out_dir/cpack"
ls "$out_dir"/*.deb
