#!/usr/bin/env bash
# install-deps.sh: installs the Debian packages the build needs, when missing.
# Usage: scripts/install-deps.sh [core] [ui] [screen] [fuzz] [windows] [package]
# (no argument: core and ui). Runs apt-get as root, or through sudo.
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(core ui)

pkgs=()
for g in "${groups[@]}"; do
  case "$g" in
    core)    pkgs+=(cmake ninja-build g++ libgtest-dev libgmock-dev googletest libbenchmark-dev libcli11-dev nlohmann-json3-dev) ;;
    ui)      pkgs+=(qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev fonts-dejavu-core poppler-utils) ;;
    screen)  pkgs+=(xvfb xdotool imagemagick) ;;
    fuzz)    pkgs+=(clang libclang-rt-14-dev) ;;
    windows) pkgs+=(g++-mingw-w64-x86-64 wine64 wine googletest fonts-wine) ;;
    package) pkgs+=(dpkg-dev lintian desktop-file-utils appstream shared-mime-info) ;;
    *) echo "install-deps.sh: unknown group '$g'" >&2; exit 2 ;;
  esac
done

if [ -r /etc/os-release ]; then
  . /etc/os-release
  case "${ID:-} ${ID_LIKE:-}" in
    *debian*|*ubuntu*) ;;
    *) echo "install-deps.sh: this script knows Debian's packages only; install: ${pkgs[*]}" >&2; exit 1 ;;
  esac
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
