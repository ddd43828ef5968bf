#!/usr/bin/env bash
# Lists, per folder of src/, the pairs of files that include each other (a
# file's .h and .cpp count as one unit); prints nothing when there are none
# and then exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."

pairs=$(
  find src -name '*.h' -o -name '*.cpp' | sort | while IFS= read -r file; do
    unit=${file%.*}
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]\([^">]*\)[">].*/\1/p' "$file" |
      while IFS= read -r header; do
        target="src/${header%.*}"
        if [ "$target" != "$unit" ] && [ "${target%/*}" = "${unit%/*}" ] && [ -e "src/$header" ]; then
          echo "$unit $target"
        fi
      done
  done | sort -u
)
status=0
while read -r a b; do
  [ -n "$a" ] || continue
  if [[ "$a" < "$b" ]] && grep -qx "$b $a" <<<"$pairs"; then
    echo "check-mutual-includes: $a <-> $b"
    status=1
  fi
done <<<"$pairs"
exit $status
