#!/bin/sh
# Registers Zettelhort in the desktop's application menu for this user,
# pointing at the folder this script lies in.
set -eu
folder=$(cd "$(dirname "$0")" && pwd)
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
sed "s|@ZH_INSTALL_DIR@|$folder|g" "$folder/zettelhort.desktop.in" > "$applications/zettelhort.desktop.tmp"
mv "$applications/zettelhort.desktop.tmp" "$applications/zettelhort.desktop"
# The entry beside the program follows the folder too.
cp "$applications/zettelhort.desktop" "$folder/zettelhort.desktop"
echo "Registered: $applications/zettelhort.desktop"
