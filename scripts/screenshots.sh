#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders navconfig-editor on the sample configuration to the pictures that
# the README and examples/README.md show, in docs/images: the window as it opens
# (navigation-editor.png), after an edit, its title marked as unsaved
# (navigation-editor-edited.png), with its Edit menu open
# (navigation-editor-menu.png), with what the check flags in the files
# (navigation-editor-findings.png) and with an unsaved edit while another
# program saves (navigation-editor-changed-on-disk.png); each again in
# Chinese, NAME-zh_CN.png. Needs no display: Qt's offscreen platform draws
# the window, and the title bar is the one the style draws.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
cmake --preset default >/dev/null
cmake --build build -j "$(nproc)" --target navconfig_editor_screenshots \
    navconfig_example_translations >/dev/null
# A demo installation of its own, on the samples as shipped.
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
mkdir -p "$demo/app/bin" "$demo/app/translations" "$demo/data/model"
cp build/demo/app/bin/navconfig_editor_screenshots "$demo/app/bin/"
cp build/demo/app/translations/*.qm "$demo/app/translations/"
cp examples/sample-config/*.json "$demo/data/model/"
mkdir -p docs/images
QT_QPA_PLATFORM=offscreen LANGUAGE=en "$demo/app/bin/navconfig_editor_screenshots" \
    "$PWD/docs/images" 2>/dev/null | sed "s|^$PWD/||"
QT_QPA_PLATFORM=offscreen LANGUAGE=zh_CN "$demo/app/bin/navconfig_editor_screenshots" \
    "$PWD/docs/images" -zh_CN 2>/dev/null | sed "s|^$PWD/||"
