#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the library and the example host, and shows
# the sample configuration with it. Further arguments are a navconf command
# instead of "show", e.g. scripts/run-example.sh check. The demo installation
# keeps its edits from one call to the next; --reset puts the samples back
# and removes whatever else lies beside them (the copies a save keeps of a
# file that did not load). The editor, build/demo/app/bin/navconfig-editor,
# is built too.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
if [ "${1:-}" = --reset ]; then
    shift
    # The configure step below copies the samples into the empty directory.
    rm -rf build/demo/data/model
fi
cmake --preset default >/dev/null
cmake --build build -j "$(nproc)" --target navconfig_navconf navconfig-editor >/dev/null
[ $# -gt 0 ] || set -- show
exec build/demo/app/bin/navconf "$@"
