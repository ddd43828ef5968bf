#!/usr/bin/env bash
# Installs the Debian packages the build needs, or says how to.
# Usage: scripts/deps.sh run|test
set -euo pipefail

run_packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins qt6-translations-l10n librsvg2-bin
              libsodium-dev libzxcvbn-dev desktop-file-utils shared-mime-info)
# libclang-rt-dev follows the default clang (it pulls the versioned runtime), so
# the list keeps working when a release moves to a newer compiler.
test_packages=(libssl-dev libbenchmark-dev clang clang-format libclang-rt-dev bindfs fuse3
               appstream man-db dbus xvfb xauth python3-gi gir1.2-glib-2.0 libglib2.0-bin
               python3-pyatspi at-spi2-core openbox x11-utils)

wanted=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
