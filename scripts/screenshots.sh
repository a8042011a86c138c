#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders navconfig-editor on the sample configuration to the pictures that
# the README and examples/README.md show, in docs/images: the window as it opens
# (navigation-editor.png), after an edit, its title marked as unsaved
# (navigation-editor-edited.png), and with its Edit menu open
# (navigation-editor-menu.png). Needs no display: Qt's offscreen platform
# draws the window, and the title bar is the one the style draws.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
cmake --preset default >/dev/null
cmake --build build -j "$(nproc)" --target navconfig_editor_screenshots >/dev/null
# A demo installation of its own, on the samples as shipped.
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
mkdir -p "$demo/app/bin" "$demo/app/translations" "$demo/data/model"
cp build/demo/app/bin/navconfig_editor_screenshots "$demo/app/bin/"
cp examples/sample-config/*.json "$demo/data/model/"
mkdir -p docs/images
QT_QPA_PLATFORM=offscreen LANGUAGE=en "$demo/app/bin/navconfig_editor_screenshots" \
    "$PWD/docs/images" 2>/dev/null | sed "s|^$PWD/||"
