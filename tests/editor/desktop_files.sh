#!/bin/sh
# SPDX-License-Identifier: MIT
# The editor's desktop entry, icon and manual page as the package tools read
# them: desktop-file-validate, an SVG that parses, man --warnings (as
# lintian runs it), and every option of --help in the manual page. Exits 77
# (skipped) where desktop-file-utils or man is missing.
#
#   desktop_files.sh DIR EDITOR
set -eu
dir=$1
editor=$2
for tool in desktop-file-validate man python3; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
desktop-file-validate "$dir/navconfig-editor.desktop"
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' \
    "$dir/navconfig-editor.svg"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$dir/navconfig-editor.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$dir/navconfig-editor.1" 2>/dev/null)
for option in $(ASAN_OPTIONS=detect_leaks=0 "$editor" --help | grep -o -- '--[a-z-]*' | sort -u); do
    echo "$page" | grep -q -- "$option" || { echo "$option is not in the manual page"; exit 1; }
done
echo "desktop files: clean"
