#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian source package of debian/ and its binaries
# (libnavconfig1, libnavconfig-dev and the tools navconfig-tools for Qt 5,
# libnavconfig-qt6-1, libnavconfig-qt6-dev and navconfig-tools-qt6 for Qt 6,
# libnavconfig-doc and the -dbgsym packages)
# with dpkg-buildpackage into dist/ (or OUT_DIR), from a copy of the source
# tree in OUT_DIR/source, so that neither the tree nor its parent directory
# gets build files. The build runs the suite of both flavours unless
# DEB_BUILD_OPTIONS holds nocheck. Where lintian is installed
# (scripts/setup-debian.sh packaging), runs lintian --pedantic on the source
# package and the binaries and fails on any tag that debian/ does not
# override.
#
#   scripts/package.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out_dir=$(realpath -m "${1:-dist}")

scripts/setup-debian.sh
version=$(dpkg-parsechangelog -S Version)
source_dir=$out_dir/source/navconfig-${version%-*}
rm -rf "$out_dir/source"
mkdir -p "$source_dir"
# What git tracks or would track; a tree without git is copied whole but for
# its build directories.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        xargs -0 cp -P --parents -t "$source_dir"
else
    tar -c --exclude='./build*' --exclude=./dist --exclude=./.git . | tar -x -C "$source_dir"
fi
# The upstream tarball is the tree without debian/; its timestamps and
# owners are fixed, so that the source package is the same from any copy.
upstream=${version%-*}
tar -C "$out_dir/source" --exclude="navconfig-$upstream/debian" --sort=name \
    --mtime=@"$(dpkg-parsechangelog -S Timestamp)" --owner=0 --group=0 --numeric-owner \
    -cJf "$out_dir/source/navconfig_$upstream.orig.tar.xz" "navconfig-$upstream"
# nocheck and nodoc in DEB_BUILD_OPTIONS select the build profiles of the
# same names too, which leave out the test-only build dependencies and the
# doc package, so that what is left out is also not built empty.
profiles=()
for option in ${DEB_BUILD_OPTIONS:-}; do
    case $option in nocheck | nodoc) profiles+=("$option") ;; esac
done
profile_args=()
[ ${#profiles[@]} -eq 0 ] || profile_args=(--build-profiles="$(IFS=,; echo "${profiles[*]}")")
(cd "$source_dir" && dpkg-buildpackage -us -uc "${profile_args[@]}" >../build.log 2>&1) ||
    { tail -n 40 "$out_dir/source/build.log"; echo "package.sh: dpkg-buildpackage failed" >&2; exit 1; }
rm -f "$out_dir"/*.deb "$out_dir"/*.ddeb "$out_dir"/*.changes "$out_dir"/*.buildinfo \
    "$out_dir"/*.dsc "$out_dir"/*.tar.*
mv "$out_dir"/source/*.deb "$out_dir"/source/*.changes "$out_dir"/source/*.buildinfo \
    "$out_dir"/source/*.dsc "$out_dir"/source/*.tar.* "$out_dir"/
if command -v lintian >/dev/null; then
    lintian --pedantic --fail-on error,warning,info,pedantic "$out_dir"/*.changes
fi
ls "$out_dir"/*.deb
