#!/usr/bin/env bash
# The Platforms table's figures: for each target with a cross compiler here,
# the code and data of the shared libraries (release build, -O3; as the
# size command counts them, since a stripped file's size is mostly page
# alignment on some targets) and of the static libraries at -Os, the stack
# one call takes (GCC's -fstack-usage: the entry point's frame plus the
# largest frame of a loop it calls) and the handle's size. Builds only the
# libraries, in build/sizes-<target>/.
#   scripts/library-sizes.sh [TARGET...]   (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(x86_64 aarch64 arm-linux-gnueabihf mipsel-linux-gnu i686-linux-gnu s390x)

toolchain() {
  case $1 in
    x86_64) echo "" ;;
    aarch64) echo cmake/toolchains/aarch64-linux-gnu.cmake ;;
    s390x) echo cmake/toolchains/s390x-linux-gnu.cmake ;;
    *) echo "cmake/toolchains/$1.cmake" ;;
  esac
}
prefix() { [ "$1" = x86_64 ] && echo "" || echo "$(sed -n 's/^set(g726_triple \(.*\))/\1/p' "$(toolchain "$1")")-"; }

build() {  # TARGET DIR FLAGS SHARED
  local tc
  tc=$(toolchain "$1")
  cmake -S . -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release ${tc:+-DCMAKE_TOOLCHAIN_FILE=$tc} \
    -DG726ENC_BUILD_TESTS=OFF -DG726ENC_BUILD_TOOLS=OFF -DG726ENC_BUILD_BENCHMARKS=OFF \
    -DG726ENC_INSTALL=OFF -DBUILD_SHARED_LIBS="$4" -DCMAKE_CXX_FLAGS="$3" -DCMAKE_C_FLAGS="$3" >/dev/null
  cmake --build "$2" --target g726enc g726dec >/dev/null
}

kb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1024 }'; }
# Code and data (text + data + bss) of an object, a library or an archive.
loaded_bytes() { "${p}size" -t "$1" | awk 'END { print $4 }'; }

# The largest frame among the .su lines of the given object files.
largest_frame() { cat "$@" 2>/dev/null | awk -F'\t' '{ if ($2 + 0 > m) m = $2 + 0 } END { print m + 0 }'; }
frame_of() { grep -h -F ":int $1(" "$2" | awk -F'\t' '{ print $2 + 0; exit }'; }

printf '| target | shared, -O3: enc / dec (KB) | static, -Os: enc / dec (KB) | stack of a call: enc / dec (bytes) | handle: enc / dec (bytes) |\n'
printf '|---|---|---|---|---|\n'
for t in "${targets[@]}"; do
  p=$(prefix "$t")
  command -v "${p}g++" >/dev/null || { echo "| $t | no ${p}g++ here | | | |"; continue; }
  shared=build/sizes-$t/shared small=build/sizes-$t/static-Os
  build "$t" "$shared" "-fstack-usage" ON
  build "$t" "$small" "-Os" OFF
  sizes=() statics=()
  for lib in g726enc g726dec; do
    sizes+=("$(kb "$(loaded_bytes "$(ls "$shared"/src/lib$lib.so.*.*.*)")")")
    statics+=("$(kb "$(loaded_bytes "$small/src/lib$lib.a")")")
  done
  objs=$shared/src/CMakeFiles
  enc_stack=$(($(frame_of g726_enc "$objs/g726enc.dir/api/g726_enc.cpp.su") + $(largest_frame "$objs"/g726_encode_loops.dir/codec/*.su)))
  dec_stack=$(($(frame_of g726_dec "$objs/g726dec.dir/api/g726_dec.cpp.su") + $(largest_frame "$objs"/g726_decode_loops.dir/codec/*.su)))
  # The handle sizes, read from the compiler: an array of that many bytes.
  printf '#include "codec/g726_state.h"\nchar enc_handle[sizeof(g726_enc_state)];\nchar dec_handle[sizeof(g726_dec_state)];\n' |
    "${p}g++" -std=c++20 -Isrc -x c++ -c - -o "$shared/handles.o"
  handle() { "${p}nm" -S "$shared/handles.o" | awk -v n="$1" '$4 == n { print $2 }'; }
  enc_handle=$((16#$(handle enc_handle))) dec_handle=$((16#$(handle dec_handle)))
  echo "| $t | ${sizes[0]} / ${sizes[1]} | ${statics[0]} / ${statics[1]} | $enc_stack / $dec_stack | $enc_handle / $dec_handle |"
done
