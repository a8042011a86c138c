#!/usr/bin/env bash
# Installs what is missing, builds navconfig and shows where the library is.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target navconfig
echo "navconfig built: $(readlink -f build/libnavconfig.so)"
