#!/usr/bin/env bash
# Builds the fuzz targets with clang in build/fuzz and runs each for SECONDS
# (default 20) on a copy of its seed corpus in a temporary folder, so the
# committed corpus never grows. Fails on any crash, leak or broken property.
# Without clang it says so and skips.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: base64 document ini key_file protected_key_file catalogue sealed_document)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(base64 document ini key_file protected_key_file catalogue sealed_document)

clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "== Fuzzing skipped: clang++ is not installed"
  exit 0
fi

echo "== Fuzz build (clang, libFuzzer, ASan + UBSan)"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$clang" \
  -DZH_BUILD_FUZZ=ON -DZH_BUILD_TESTS=OFF -DZH_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz --target zh_fuzzers -j "$(nproc 2>/dev/null || echo 2)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
for target in "${targets[@]}"; do
  echo "== fuzz_$target for ${seconds}s"
  corpus="$work/$target"
  mkdir -p "$corpus" "$work/artifacts-$target"
  cp fuzz/corpus/"$target"/* "$corpus"/
  log="$work/$target.log"
  if build/fuzz/fuzz/fuzz_"$target" "$corpus" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts-$target/" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "   ok: ${runs:-?} runs, ${rate:-?} per second, corpus grew to $(ls "$corpus" | wc -l) inputs"
  else
    tail -n 60 "$log"
    mkdir -p build/fuzz/findings
    cp "$work/artifacts-$target"/* build/fuzz/findings/ 2>/dev/null || true
    echo "   FAILED: fuzz_$target; the input that broke it is in build/fuzz/findings/" >&2
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "== Fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "== Fuzzing passed"
