#!/usr/bin/env bash
# Everything the README shows a user, run as the README says: each ```c
# block compiled and run (the encoder and decoder examples must agree with
# the tools), and each "$ " command of its indented blocks run in order, in
# a scratch directory holding the files the commands name, with the tools
# on PATH and build/release standing for this build. The set-up commands
# (scripts/*.sh) are the test suite itself and are not run again. In a
# build without install rules (INSTALLS 0), the installing commands and
# those that use the installed files are left out.
#   readme_examples_test.sh README INCLUDE_DIR LIB_DIR CC G726ENC G726DEC BUILD_DIR INSTALLS WORKDIR
set -euo pipefail
readme=$1 include=$2 libdir=$3 cc=$4 enc_tool=$5 dec_tool=$6 build=$7 installs=$8 work=$9
source_dir=$(cd "$(dirname "$readme")" && pwd)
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
echo "README C examples: compiled, run, and agree with the tools"

# The files the commands name.
files="$work/files"
mkdir -p "$files/calls" "$files/bin" "$files/home"
voice="$source_dir/examples/voice.wav"
python3 - "$files/music.wav" <<'EOF'
import math, struct, sys
rate, frames = 44100, 88200  # 2 s of stereo chords
data = bytearray()
for k in range(frames):
    t = k / rate
    left = 0.3 * math.sin(2 * math.pi * 220 * t) + 0.2 * math.sin(2 * math.pi * 277.2 * t)
    right = 0.3 * math.sin(2 * math.pi * 329.6 * t) + 0.2 * math.sin(2 * math.pi * 440 * t)
    data += struct.pack("<hh", int(left * 32767), int(right * 32767))
fmt = struct.pack("<HHIIHH", 1, 2, rate, rate * 4, 4, 16)
body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + bytes(data)
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
EOF
"$enc_tool" -q -p lsb "$voice" "$files/camera.g726"
"$enc_tool" -q -r 16 -p lsb "$voice" "$files/capture.g726"
"$enc_tool" -q "$voice" "$files/call.g726"
cp "$voice" "$files/take.wav"
"$enc_tool" -q "$voice" "$files/calls/monday.g726"
"$enc_tool" -q -r 32 "$voice" "$files/calls/tuesday.g726"
cp "$work/ex1.c" "$files/my_gateway.c"
ln -s "$enc_tool" "$files/bin/g726enc"
ln -s "$dec_tool" "$files/bin/g726dec"

# Every "$ " line of an indented block, with build/release standing for
# this build; each must succeed.
mapfile -t commands < <(sed -n 's/^    \$ //p' "$readme")
[ ${#commands[@]} -ge 10 ] || { echo "expected the README's commands, found ${#commands[@]}" >&2; exit 1; }
script="$work/commands.sh"
{
  echo "set -euo pipefail"
  echo "cd '$files'"
  echo "export HOME='$files/home' PATH='$files/bin':\"\$PATH\""
  for c in "${commands[@]}"; do
    case $c in bash\ scripts/*) continue ;; esac
    if [ "$installs" != 1 ]; then case $c in *cmake\ --install* | *HOME/g726*) continue ;; esac; fi
    printf 'echo "+ %s" >&2\n' "${c//\"/\\\"}"
    printf '%s >/dev/null\n' "${c//build\/release/$build}"
  done
} >"$script"
bash "$script"
# What they leave: the files the README names.
left=(music.g726 camera.wav capture.wav call.al take.g726.wav take.au take-decoded.wav
  calls/monday.wav calls/tuesday.wav)
[ "$installs" = 1 ] && left+=(home/g726/bin/g726enc home/g726/lib/pkgconfig/g726enc.pc my_gateway)
for f in "${left[@]}"; do
  [ -s "$files/$f" ] || { echo "the README's commands left no $f" >&2; exit 1; }
done
if [ "$installs" = 1 ]; then "$files/my_gateway" <"$work/in.raw" | cmp - "$work/tool.g726"; fi
echo "README commands: the ${#commands[@]} it shows run, and left what they say"
