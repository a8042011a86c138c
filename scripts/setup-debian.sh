#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building and testing navconfig needs on Debian 12, where it is
# missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake pkg-config binutils
    qtbase5-dev liblog4cplus-dev libnsl-dev
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    git
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
