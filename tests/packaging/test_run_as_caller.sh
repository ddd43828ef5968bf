#!/usr/bin/env bash
# `sudo ./run.sh`: the packages are installed as root, everything else is done
# as the calling user. run.sh runs in a copy of its tree with SUDO_USER set to
# an unprivileged user, with stand-ins for the package check and cmake that
# only make the folders; the build folder, the program folder and the
# registration must then belong to that user.
# Usage: test_run_as_caller.sh SOURCE_DIR
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "needs root: skipped"; exit 77; }
caller=nobody
getent passwd "$caller" >/dev/null || { echo "no user $caller: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
tree="$work/tree" target="$work/Programm" bin="$work/bin"
mkdir -p "$tree/scripts" "$bin"
cp "$1/run.sh" "$tree/"
# The package check notes who ran it (the second, as the user, finds nothing missing).
touch "$work/deps-ran-as" && chmod 666 "$work/deps-ran-as"
printf '#!/bin/sh\nid -un >> "%s"\n' "$work/deps-ran-as" > "$tree/scripts/deps.sh"
# cmake: -B makes the build folder, --install lays out a program folder whose
# register script notes who ran it.
cat > "$bin/cmake" <<'STUB'
#!/bin/sh
case $1 in
  -S) mkdir -p "$4" && touch "$4/CMakeCache.txt" ;;
  --build) ;;
  --install)
    mkdir -p "$4"
    printf '#!/bin/sh\nid -un > "%s/registered-by"\necho "HOME=$HOME" >> "%s/registered-by"\n' "$4" "$4" \
      > "$4/register-desktop-entry.sh"
    chmod +x "$4/register-desktop-entry.sh" ;;
esac
STUB
chmod +x "$tree/run.sh" "$tree/scripts/deps.sh" "$bin/cmake"
chown -R "$caller" "$tree"
mkdir "$target" && chown "$caller" "$target"  # where the caller may install

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

output=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$bin:$PATH" SUDO_USER="$caller" \
         "$tree/run.sh" "$target/zettelhort" 2>&1) || fail "run.sh failed: $output"
grep -q "as $caller" <<<"$output" || fail "run.sh does not say for whom it builds: $output"
[ "$(stat -c %U "$tree/build/run")" = "$caller" ] || fail "build folder owned by $(stat -c %U "$tree/build/run")"
[ "$(stat -c %U "$target/zettelhort")" = "$caller" ] || fail "program folder owned by $(stat -c %U "$target/zettelhort")"
[ "$(head -n 1 "$target/zettelhort/registered-by" 2>/dev/null)" = "$caller" ] \
  || fail "registered by $(cat "$target/zettelhort/registered-by" 2>/dev/null)"
home=$(getent passwd "$caller" | cut -d: -f6)
grep -qxF "HOME=$home" "$target/zettelhort/registered-by" || fail "registered with another HOME"
[ "$(head -n 1 "$work/deps-ran-as")" = root ] || fail "packages not checked as root"

[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
