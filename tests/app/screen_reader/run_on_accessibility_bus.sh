#!/bin/sh
# Runs the screen-reader check on the private session bus that
# dbus-run-session made: the AT-SPI bus launcher first, then the listener,
# which starts the window program with Qt's AT-SPI bridge always on.
# Usage (under xvfb-run): dbus-run-session -- sh run_on_accessibility_bus.sh LISTENER PROGRAM
set -eu
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || { echo "at-spi-bus-launcher not found: skipped"; exit 77; }
"$launcher" --launch-immediately &
bus=$!
trap 'kill $bus 2>/dev/null || true' EXIT
sleep 1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=0
/usr/bin/python3 "$1" "$2"
