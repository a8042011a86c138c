#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what navconfig needs on Debian 12, where it is missing: by default
# what building, testing (the Debian packages included) and the example host
# need; each named extra adds the tools of one more job.
#
#   scripts/setup-debian.sh [qt6] [bench] [lint] [fuzz] [docs] [abi] [packaging] [clean-root]
#
# qt6 adds what a Qt 6 build needs, as NAVCONFIG_QT_MAJOR_VERSION=6 in the
# environment does.
#
# Uses sudo when not run as root; without either it lists what to install.
set -euo pipefail
if [ "${NAVCONFIG_QT_MAJOR_VERSION:-5}" = 6 ]; then
    set -- "$@" qt6
fi

packages=(
    build-essential cmake pkg-config binutils file dpkg-dev
    qtbase5-dev qttools5-dev-tools liblog4cplus-dev libnsl-dev libsimdjson-dev
    libgtest-dev acl attr debhelper doxygen python3-jsonschema
    # The Debian source package, which the install test builds, makes the
    # library for both Qt majors.
    qt6-base-dev
    # The sample's names are Chinese: without a CJK font the editor draws
    # them as boxes.
    fonts-wqy-microhei
    # Qt's own strings (message boxes) in the user's language.
    qttranslations5-l10n
    # The power-cut replay: a FUSE block logger under a loop device, and the
    # file systems it replays.
    fuse3 libfuse3-dev xfsprogs btrfs-progs
)
for extra in "$@"; do
    case $extra in
        qt6) packages+=(qt6-l10n-tools qt6-translations-l10n) ;;
        bench) packages+=(libbenchmark-dev) ;;
        lint) packages+=(clang-format clang-tidy git) ;;
        fuzz) packages+=(clang libclang-rt-14-dev) ;;
        docs) ;; # doxygen is a default: the packages carry the API reference
        abi) packages+=(abigail-tools) ;;
        packaging) packages+=(lintian desktop-file-utils) ;;
        # scripts/clean-root-check.sh: a fresh Debian root from the archive.
        clean-root) packages+=(mmdebstrap debian-archive-keyring) ;;
        *) echo "setup-debian.sh: unknown extra '$extra'" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=(env)
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo env)
else
    echo "navconfig needs these Debian packages: ${missing[*]}" >&2
    echo "Install them as root, then run this again:" >&2
    echo "    apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
