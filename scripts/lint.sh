#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the formatting of every C++ file and runs clang-tidy on every source
# file that the build compiles outside the tests (the library, the host
# stand-ins, the example hosts and the screenshot program), as the compile
# database of the presets lint (Qt 5) and lint-qt6 (Qt 6, whose sizes are
# qsizetype) lists them: a new source is linted without an edit here.
# Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh lint qt6
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

for preset in lint lint-qt6; do
    build_dir=build-$preset
    cmake --preset $preset >/dev/null
    # The export header is generated at configure time; the generated
    # sources (moc, resources) lie in the build tree and are not ours.
    mapfile -t sources < <(python3 - "$build_dir" "$PWD" <<'PY'
import json, os, sys
build, top = (os.path.realpath(p) for p in sys.argv[1:])
seen = set()
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(top + "/") and not path.startswith(build + "/") and path not in seen:
        seen.add(path)
        print(os.path.relpath(path, top))
PY
    )
    [ ${#sources[@]} -gt 0 ] || { echo "lint: no sources in $build_dir" >&2; exit 1; }
    clang-tidy --quiet -p "$build_dir" "${sources[@]}" 2> >(grep -v " warnings generated" >&2)
done
echo "lint: clean"
