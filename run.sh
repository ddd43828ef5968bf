#!/usr/bin/env bash
# Installs what is missing, builds a Release, installs it as a portable folder
# (default $HOME/Zettelhort, or the folder given) and starts the program there.
# The key file and the data live beside the program, never in the build tree.
# Run through sudo, only the packages are installed as root; the rest is done
# as the calling user, so that build folder, program folder and menu entry are
# that user's.
set -euo pipefail
cd "$(dirname "$0")"

if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  scripts/deps.sh run
  caller_home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
  echo "Packages installed as root; building, installing and registering as $SUDO_USER."
  exec runuser -u "$SUDO_USER" -- env -u SUDO_USER -u SUDO_UID -u SUDO_GID -u SUDO_COMMAND -u XDG_DATA_HOME \
    HOME="$caller_home" USER="$SUDO_USER" LOGNAME="$SUDO_USER" "./$(basename "$0")" "$@"
fi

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
