#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders navconfig-editor on the sample configuration to
# docs/images/navigation-editor.png, which the README shows. Needs no
# display: Qt's offscreen platform draws the window. A CJK font
# (fonts-wqy-microhei) draws the sample's Chinese names.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh screenshots
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target navconfig-editor >/dev/null
# A demo installation of its own, on the samples as shipped.
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
mkdir -p "$demo/app/bin" "$demo/app/translations" "$demo/data/model"
cp build/demo/app/bin/navconfig-editor "$demo/app/bin/"
cp examples/sample-config/*.json "$demo/data/model/"
mkdir -p docs/images
QT_QPA_PLATFORM=offscreen LANGUAGE=en "$demo/app/bin/navconfig-editor" \
    --screenshot "$PWD/docs/images/navigation-editor.png" 2>/dev/null
echo "docs/images/navigation-editor.png"
