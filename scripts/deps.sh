#!/usr/bin/env bash
# Installs the Debian packages that building and testing kestra need, when missing.
#   scripts/deps.sh [PACKAGE...]   those packages instead of the build and test ones
set -euo pipefail
packages=("$@")
[ $# -gt 0 ] || packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libvterm-dev
          pkg-config python3 socat lrzsz ckermit gkermit scdoc man-db lintian shellcheck
          libtelnet-dev zlib1g-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
