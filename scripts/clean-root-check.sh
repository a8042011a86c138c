#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tools' packages in a clean Debian 12 root: builds a minimal root (the
# essential packages and apt) from Debian's archive with mmdebstrap,
# installs navconfig-tools from DIST_DIR (what scripts/package.sh made) with
# apt, which pulls Qt and log4cplus from the archive, and runs
# debian/tests/tools inside it (man pages, bash completion, navconf check
# on the sample configuration, the editor offscreen); then installs
# navconfig-tools-qt6, which must replace navconfig-tools, runs the same
# again, and purges it, which must leave no file of the tools. The editor's
# screenshots land in DIST_DIR/clean-root. The root lives in a temporary
# directory and is thrown away; nothing is installed on this machine but
# mmdebstrap (scripts/setup-debian.sh clean-root). Needs root and the
# network, and takes a few minutes: it is not part of CI.
#
#   scripts/clean-root-check.sh [DIST_DIR [MIRROR]]
set -euo pipefail
cd "$(dirname "$0")/.."
dist=$(realpath -m "${1:-dist}")
mirror=${2:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "clean-root-check.sh: run as root (mmdebstrap, chroot)" >&2; exit 2; }
scripts/setup-debian.sh clean-root

# Each package's file, and its name inside the root.
debs=()
declare -A inside
for package in libnavconfig1 libnavconfig-qt6-1 navconfig-tools navconfig-tools-qt6; do
    deb=$(ls "$dist/${package}"_*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || { echo "clean-root-check.sh: no $package in $dist: run scripts/package.sh" >&2; exit 2; }
    debs+=("$deb")
    inside[$package]=/tmp/navconfig/debs/$(basename "$deb")
done
shots=$dist/clean-root
rm -rf "$shots"
mkdir -p "$shots"

# Inside the root: a plain environment, a UTF-8 locale (the sample is
# Chinese), and the packages as apt installs them for a user.
in_root='chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8'
apt_install="$in_root DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends"
run_tools="$in_root SCREENSHOT_DIR=/tmp/navconfig/shots sh -c 'cd /tmp/navconfig/source && sh debian/tests/tools'"
# What the tools' test needs besides the package (debian/tests/control).
test_depends="bash-completion man-db"
say() { printf 'echo "clean-root: %s"' "$1"; }

mmdebstrap --variant=apt --format=null bookworm /dev/null "$mirror" \
    --customize-hook='mkdir -p "$1"/tmp/navconfig/debs "$1"/tmp/navconfig/shots "$1"/tmp/navconfig/source/debian/tests "$1"/tmp/navconfig/source/examples' \
    --customize-hook="copy-in ${debs[*]} /tmp/navconfig/debs" \
    --customize-hook='copy-in debian/tests/tools /tmp/navconfig/source/debian/tests' \
    --customize-hook='copy-in examples/sample-config /tmp/navconfig/source/examples' \
    --customize-hook="$(say "a fresh root: \$($in_root dpkg-query -W | wc -l) packages, Qt: \$($in_root dpkg-query -W 'libqt*' 2>/dev/null | wc -l), log4cplus: \$($in_root dpkg-query -W 'liblog4cplus*' 2>/dev/null | wc -l)")" \
    --customize-hook="$(say "installing navconfig-tools (Qt 5) with apt")" \
    --customize-hook="$apt_install ${inside[libnavconfig1]} ${inside[navconfig-tools]} $test_depends >/dev/null" \
    --customize-hook="$(say "apt pulled in: \$($in_root dpkg-query -W -f='\${db:Status-Abbrev} \${Package}\n' 'libqt5*' 'liblog4cplus*' | awk '\$1 == \"ii\" { printf \"%s \", \$2 }')")" \
    --customize-hook="$run_tools" \
    --customize-hook="$(say "installing navconfig-tools-qt6 (Qt 6) with apt: it replaces navconfig-tools")" \
    --customize-hook="$apt_install ${inside[libnavconfig-qt6-1]} ${inside[navconfig-tools-qt6]} >/dev/null" \
    --customize-hook="$(say "apt pulled in: \$($in_root dpkg-query -W -f='\${db:Status-Abbrev} \${Package}\n' 'libqt6*' | awk '\$1 == \"ii\" { printf \"%s \", \$2 }')")" \
    --customize-hook="! $in_root dpkg-query -W -f='\${db:Status-Abbrev}' navconfig-tools 2>/dev/null | grep -q '^.i' || { echo 'clean-root: navconfig-tools is still installed' >&2; exit 1; }; echo 'clean-root: apt removed navconfig-tools'" \
    --customize-hook="$run_tools" \
    --customize-hook="$in_root apt-get purge -y -q navconfig-tools-qt6 >/dev/null" \
    --customize-hook='left=$(ls -d "$1"/usr/bin/navconf* "$1"/usr/lib/*/navconfig-tools "$1"/usr/share/navconfig-tools 2>/dev/null || true); [ -z "$left" ] || { echo "clean-root: the purge left $left" >&2; exit 1; }' \
    --customize-hook="$(say "navconfig-tools-qt6 purged: no file of the tools is left")" \
    --customize-hook="sync-out /tmp/navconfig/shots $shots"
echo "clean-root: passed; the editor's screenshots are in $shots"
