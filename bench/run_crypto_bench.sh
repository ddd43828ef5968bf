#!/usr/bin/env bash
# Runs the cipher engine's benchmarks beside OpenSSL's and prints all figures
# and ratios together. Our side runs twice (AES table path forced, and the
# hardware path); OpenSSL's side runs twice in processes of their own, once
# with OPENSSL_ia32cap masking its AES-NI, PCLMULQDQ and SSSE3 code (so it
# uses its table code) and once as it starts by default.
#
# Usage: bench/run_crypto_bench.sh [build-dir]   (default: build/crypto-release)
# BENCH_MIN_TIME sets the seconds per benchmark (default 0.5), BENCH_REPETITIONS
# how often each runs (default 5). The repetitions run interleaved in random
# order and each figure is the best repetition (the least CPU time): on a busy
# machine another process only ever adds time, so the minimum is the figure
# least disturbed, and a ratio of two minima from the same run the fairest.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/crypto-release}
min_time=${BENCH_MIN_TIME:-0.5}
repetitions=${BENCH_REPETITIONS:-5}

if [[ ! -x $build/bench/crypto/bench_crypto ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZH_BUILD_BENCH=ON -DZH_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target bench_crypto >/dev/null
bench=$build/bench/crypto/bench_crypto

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {  # name, filter, then environment assignments and extra arguments
  local name=$1 filter=$2
  shift 2
  echo "running: $name" >&2
  env "$@" --benchmark_filter="$filter" --benchmark_min_time="$min_time" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out/$name.csv" --benchmark_out_format=csv >/dev/null
}

hw_note=""
run zh_table '^Zh_' "$bench" --zh-aes=table
if "$bench" --zh-aes=hardware --benchmark_filter=NONE >/dev/null 2>&1; then
  run zh_hw '^Zh_' "$bench" --zh-aes=hardware
else
  hw_note="(this processor has no AES instructions: the hardware columns are empty)"
fi
run ossl_table '^OpenSsl_' OPENSSL_ia32cap='~0x200020200000000' "$bench"
run ossl_hw '^OpenSsl_' "$bench"

echo
grep -m1 'model name' /proc/cpuinfo 2>/dev/null | sed 's/.*: /CPU: /' || true
nproc | sed 's/^/cores: /'
echo "$hw_note"

awk -F, '
  FNR == 1 { file = FILENAME; sub(/.*\//, "", file); sub(/\.csv$/, "", file); inrows = 0 }
  /^name,/ { inrows = 1; next }
  inrows && NF > 5 && $1 !~ /_(mean|median|stddev|cv)"?$/ && $6 != "" {
    name = $1; gsub(/"/, "", name); sub(/^(Zh|OpenSsl)_/, "", name)
    if ($6 / 1048576 > mibs[file, name]) mibs[file, name] = $6 / 1048576
  }
  function get(f, n) { return ((f, n) in mibs) ? mibs[f, n] : 0 }
  function fig(f, n) { return ((f, n) in mibs) ? sprintf("%10.1f", mibs[f, n]) : sprintf("%10s", "-") }
  function ratio(a, b) { return (a > 0 && b > 0) ? sprintf("%9.2fx", a / b) : sprintf("%10s", "-") }
  function row(label, n,   zt, zh, ot, oh) {
    zt = get("zh_table", n); zh = get("zh_hw", n); ot = get("ossl_table", n); oh = get("ossl_hw", n)
    printf "%-26s %s %s %s %s %s %s\n", label, fig("zh_table", n), fig("zh_hw", n), fig("ossl_table", n), \
      fig("ossl_hw", n), ratio(zt, ot), ratio(zh, oh)
  }
  END {
    printf "\nThroughput in MiB/s of plain bytes (best repetition); ratio = ours / OpenSSL, above 1 is faster.\n"
    printf "%-26s %10s %10s %10s %10s %10s %10s\n", "", "ours", "ours", "OpenSSL", "OpenSSL", "ratio", "ratio"
    printf "%-26s %10s %10s %10s %10s %10s %10s\n", "", "table", "hardware", "table", "AES-NI", "table", "hardware"
    row("AES-192 block", "Aes192Block")
    row("CFB-8 encrypt", "Cfb8Encrypt")
    row("CFB-8 decrypt", "Cfb8Decrypt")
    row("SHA-1", "Sha1")
    row("Base64 encode", "Base64Encode")
    row("Base64 decode", "Base64Decode")
    row("document encrypt 5 MiB", "DocumentEncrypt")
    row("document decrypt 5 MiB", "DocumentDecrypt")
    row("  the same into one text", "DocumentDecryptText")
    row("CFB-8+Base64 alone, enc", "CipherBase64Encrypt")
    row("CFB-8+Base64 alone, dec", "CipherBase64Decrypt")

    printf "\nGoals:\n"
    printf "  table path vs OpenSSL table code, CFB-8 (goal >= 1.0x): encrypt %s, decrypt %s\n", \
      ratio(get("zh_table", "Cfb8Encrypt"), get("ossl_table", "Cfb8Encrypt")), \
      ratio(get("zh_table", "Cfb8Decrypt"), get("ossl_table", "Cfb8Decrypt"))
    printf "  hardware path vs OpenSSL with AES-NI, CFB-8 (goal >= 0.8x): encrypt %s, decrypt %s\n", \
      ratio(get("zh_hw", "Cfb8Encrypt"), get("ossl_hw", "Cfb8Encrypt")), \
      ratio(get("zh_hw", "Cfb8Decrypt"), get("ossl_hw", "Cfb8Decrypt"))
    printf "  document cost / (CFB-8 + Base64 alone) (goal <= 1.1x):\n"
    printf "    table path:    encrypt %s, decrypt to lines %s, to one text %s\n", \
      ratio(get("zh_table", "CipherBase64Encrypt"), get("zh_table", "DocumentEncrypt")), \
      ratio(get("zh_table", "CipherBase64Decrypt"), get("zh_table", "DocumentDecrypt")), \
      ratio(get("zh_table", "CipherBase64Decrypt"), get("zh_table", "DocumentDecryptText"))
    printf "    hardware path: encrypt %s, decrypt to lines %s, to one text %s\n", \
      ratio(get("zh_hw", "CipherBase64Encrypt"), get("zh_hw", "DocumentEncrypt")), \
      ratio(get("zh_hw", "CipherBase64Decrypt"), get("zh_hw", "DocumentDecrypt")), \
      ratio(get("zh_hw", "CipherBase64Decrypt"), get("zh_hw", "DocumentDecryptText"))
  }' "$out"/zh_table.csv $( [[ -f $out/zh_hw.csv ]] && echo "$out/zh_hw.csv" ) "$out"/ossl_table.csv "$out"/ossl_hw.csv

echo
echo "Memory of a 50 MiB document (decrypted to lines, then encrypted again):"
"$bench" --zh-memory=50
