#!/usr/bin/env bash
# Peak memory of the core and the command line on large legal inputs: four
# documents of about 100 MiB (empty lines with CR LF, empty lines with LF, one
# line, lines of 60 bytes) decrypted by the core and shown by
# `zettelhort-cli show`, and a 16 MB catalogue of a million one-key sections
# read by the core and by `zettelhort-cli tree`. Each case runs in a process
# of its own; the figure is that process's peak resident memory (Qt and the
# program included), beside the goal of 3x the file plus 8 bytes per line.
#
# Usage: bench/run_memory_bench.sh [build-dir [earlier-build-dir]]
# (default build/release). With an earlier build (its peak_memory and
# zettelhort-cli), both columns are measured side by side on the same files.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
earlier=${2:-}

tool() {  # build dir, name
  local found
  found=$(find "$1" -name "$2" -type f -perm -u+x -not -path '*/CMakeFiles/*' | head -1)
  [[ -n $found ]] || { echo "no $2 in $1" >&2; exit 1; }
  echo "$found"
}

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$(tool "$build" peak_memory)" make "$folder"

peak_mib() {  # command... ; prints the peak resident memory in MiB
  local log
  log=$(mktemp)
  printf 'lesen\n' | /usr/bin/time -f '%M' -o "$log" "$@" >/dev/null
  awk '{ printf "%.0f", $1 / 1024 }' "$log"
  rm -f "$log"
}

measure() {  # build dir, case kind, file name
  local kind=$2 name=$3
  case $kind in
    decrypt) peak_mib "$(tool "$1" peak_memory)" decrypt "$folder" "$name" ;;
    show) peak_mib "$(tool "$1" zettelhort-cli)" --program-dir "$folder" --password-stdin show "${name%.vl}" ;;
    catalogue) peak_mib "$(tool "$1" peak_memory)" catalogue "$folder" ;;
    tree) peak_mib "$(tool "$1" zettelhort-cli)" --program-dir "$folder" --password-stdin tree ;;
  esac
}


printf '%-22s %9s %10s %10s %10s %10s\n' "case" "file MiB" "lines" "goal MiB" "earlier" "now"
for row in "decrypt crlf_empty.vl" "show crlf_empty.vl" "decrypt lf_empty.vl" "show lf_empty.vl" \
           "decrypt one_line.vl" "show one_line.vl" "decrypt lines60.vl" "show lines60.vl" \
           "catalogue content.txt" "tree content.txt"; do
  read -r kind name <<<"$row"
  file=$folder/$name
  bytes=$(stat -c %s "$file")
  # A CR LF pair ends one line, so count LF, and lone CR where no LF follows.
  lines=$(LC_ALL=C awk 'BEGIN { RS = "\n" } END { print NR }' "$file")
  goal=$(awk -v b="$bytes" -v l="$lines" 'BEGIN { printf "%.0f", (3 * b + 8 * l) / 1048576 }')
  before="-"
  [[ -n $earlier ]] && before=$(measure "$earlier" "$kind" "$name")
  now=$(measure "$build" "$kind" "$name")
  printf '%-22s %9.1f %10d %10d %10s %10s\n' "$kind ${name%.*}" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" \
    "$lines" "$goal" "$before" "$now"
done
