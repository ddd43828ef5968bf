#!/bin/sh
# Runs a test program on the X display that xvfb-run made, under a window
# manager that draws captions with buttons on every framed window.
# Usage (under xvfb-run): sh run_under_window_manager.sh PROGRAM [ARGS...]
set -eu
command -v openbox >/dev/null || { echo "openbox not found: skipped"; exit 77; }
command -v xprop >/dev/null || { echo "xprop not found: skipped"; exit 77; }
openbox --sm-disable &
manager=$!
trap 'kill $manager 2>/dev/null || true' EXIT
# The manager is ready once it names itself on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  [ $tries -lt 100 ] || { echo "the window manager did not start"; exit 1; }
  sleep 0.1
done
QT_QPA_PLATFORM=xcb "$@"
