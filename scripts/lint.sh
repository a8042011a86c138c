#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the formatting of every C++ file and runs clang-tidy on the library,
# the host stand-ins and the example host, built against Qt 5 and against
# Qt 6 (whose sizes are qsizetype). Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh lint qt6
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

for qt_major in 5 6; do
    build_dir=${NAVCONFIG_LINT_DIR:-build-lint}-qt$qt_major
    cmake -S . -B "$build_dir" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DNAVCONFIG_BUILD_TESTS=OFF \
        -DNAVCONFIG_QT_MAJOR_VERSION=$qt_major >/dev/null
    # The export header is generated at configure time; nothing needs building.
    clang-tidy --quiet -p "$build_dir" src/CJsonOpt.cpp src/JsonText.cpp src/TextMeasure.cpp \
        src/file/*.cpp src/FastRead.cpp platform/logger/NuvLogger.cpp \
        platform/fileutil/CFileUtil.cpp examples/navconf/main.cpp examples/navconf/FileCheck.cpp \
        examples/common/ConfigFiles.cpp examples/navigation-editor/EditorWindow.cpp \
        examples/navigation-editor/NavigationTree.cpp examples/navigation-editor/main.cpp \
        examples/navigation-editor/FileFindings.cpp examples/navigation-editor/EditPatch.cpp \
        docs/screenshots/EditorScreenshots.cpp 2> >(grep -v " warnings generated" >&2)
done
echo "lint: clean"
