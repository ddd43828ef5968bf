#!/usr/bin/env bash
# Installs what is missing, builds a Release, installs it as a portable folder
# (default $HOME/Zettelhort, or the folder given) and starts the program there.
# The key file and the data live beside the program, never in the build tree.
set -euo pipefail
cd "$(dirname "$0")"

target=${1:-$HOME/Zettelhort}

scripts/deps.sh run

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DZH_BUILD_TESTS=OFF
cmake --build build/run -j "$jobs"
cmake --install build/run --prefix "$target"
"$target/register-desktop-entry.sh"

program="$target/zettelhort"
if [ ! -x "$program" ]; then
  echo "Built everything; the program window is not there yet, so there is nothing to start."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: start it on a desktop with  $program  (or: xvfb-run $program)."
  exit 0
fi
exec "$program"
