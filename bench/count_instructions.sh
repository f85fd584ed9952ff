#!/usr/bin/env bash
# Instructions per sample of each loop at each width, encoding (in calls of
# 160 samples and of one) and decoding, counted by callgrind inside the
# library calls only (repeatable, unlike times on a shared machine); then
# per channel-sample of the many-channel library's portable and AVX2 lane
# kernels (valgrind cannot run AVX-512). Usage: bench/count_instructions.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/release}
count=$build/bench/g726_count
ir_per_sample() {  # COLLECT ARGS...
  ir_per "$1" 80000 "${@:2}"
}
ir_per() {  # COLLECT SAMPLES ARGS...
  local collect=$1 samples=$2 out
  shift 2
  out=$(mktemp)
  if valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$collect" \
       "$count" "$@" >/dev/null 2>&1; then
    callgrind_annotate "$out" 2>/dev/null | awk -v n="$samples" '/PROGRAM TOTALS/ {gsub(",", "", $1); print int($1 / n + 0.5)}'
  else
    echo -
  fi
  rm -f "$out"
}
for bits in 2 3 4 5; do
  line="bits $bits: encode reference $(ir_per_sample 'g726_reference::Coder::encode*' reference "$bits")"
  for loop in portable avx2; do line="$line $loop $(ir_per_sample g726_enc "$loop" "$bits")"; done
  line="$line; one-sample calls"
  for loop in portable avx2; do line="$line $loop $(ir_per_sample g726_enc "$loop" "$bits" single)"; done
  line="$line; decode"
  for loop in portable avx2; do line="$line $loop $(ir_per_sample g726_dec "$loop" "$bits" decode)"; done
  echo "$line instructions/sample"
done
for bits in 2 3 4 5; do
  line="bits $bits: groups of 64 channels, encode"
  for kernel in portable avx2; do line="$line $kernel $(ir_per g726_mc 102400 "$kernel" "$bits" group)"; done
  line="$line; decode"
  for kernel in portable avx2; do line="$line $kernel $(ir_per g726_mc 102400 "$kernel" "$bits" group-decode)"; done
  echo "$line instructions/channel-sample"
done
