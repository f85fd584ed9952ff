#!/usr/bin/env bash
# The README's C programs, taken from it as they stand, compiled as C99
# against the built libraries and run: the encoder's bytes must be
# g726enc's for the same raw samples, the decoder's samples g726dec's for
# that stream, and the group example must run.
#   readme_examples_test.sh README INCLUDE_DIR LIB_DIR CC G726ENC G726DEC WORKDIR
set -euo pipefail
readme=$1 include=$2 libdir=$3 cc=$4 enc_tool=$5 dec_tool=$6 work=$7
rm -rf "$work"
mkdir -p "$work"
# Each ```c block of the README, in order, to ex1.c, ex2.c, ...
awk -v dir="$work" '/^```c$/ { n++; out = dir "/ex" n ".c"; next }
                    /^```/ { out = ""; next }
                    out != "" { print > out }' "$readme"
programs=("$work"/ex*.c)
[ ${#programs[@]} -eq 3 ] || { echo "expected 3 C examples, found ${#programs[@]}" >&2; exit 1; }
for src in "${programs[@]}"; do
  "$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror -I"$include" "$src" -o "${src%.c}" \
    -L"$libdir" -lg726enc -lg726dec -lg726mc -Wl,-rpath,"$libdir"
done

# 2001 samples of a ramp and noise (an odd count: the last block is partial).
LC_ALL=C awk 'BEGIN { srand(7); for (i = 0; i < 2001; i++) { v = int((i % 200 - 100) * 90 + rand() * 400);
             if (v < 0) v += 65536; printf "%c%c", v % 256, int(v / 256) } }' >"$work/in.raw"
[ "$(stat -c %s "$work/in.raw")" -eq 4002 ] || { echo "test input is not 4002 bytes" >&2; exit 1; }
"$work/ex1" <"$work/in.raw" >"$work/ex.g726"
"$enc_tool" -q --raw "$work/in.raw" "$work/tool.g726"
cmp "$work/ex.g726" "$work/tool.g726"
"$work/ex2" <"$work/ex.g726" >"$work/ex.pcm"
"$dec_tool" -q --raw "$work/ex.g726" "$work/tool.pcm"
cmp "$work/ex.pcm" "$work/tool.pcm"
"$work/ex3"
echo "README examples: compiled, run, and agree with the tools"
