#!/usr/bin/env bash
# Builds and runs a consumer of the installed library. With pkg-config, a C
# consumer compiled as C99 and as C89 with -pedantic, and a C++ one under
# -Wuseless-cast -Wold-style-cast.
#   consumer_test.sh find_package|pkg-config|dlopen PREFIX WORKDIR CC [CXX]
#   consumer_test.sh static SOURCE_DIR WORKDIR CC   (builds and installs a
#                                                    static library first)
set -euo pipefail
mode=$1 where=$2 work=$3 cc=$4 cxx=${5:-c++}
here=$(cd "$(dirname "$0")" && pwd)
cflags=(-std=c99 -Wall -Wextra -Wpedantic -Werror)
rm -rf "$work"
mkdir -p "$work"

find_package_consumer() {
  cmake -S "$here/find_package" -B "$work/build" -DCMAKE_PREFIX_PATH="$1" -DCMAKE_C_COMPILER="$cc" >/dev/null
  cmake --build "$work/build" >/dev/null
  "$work/build/consumer"
}

case $mode in
  find_package)
    find_package_consumer "$where"
    ;;
  pkg-config)
    read -r -a flags <<<"$(PKG_CONFIG_PATH="$where/lib/pkgconfig" pkg-config --cflags --libs g726enc g726dec g726mc)"
    flags+=(-Wl,-rpath,"$where/lib")
    "$cc" "${cflags[@]}" "$here/consumer.c" -o "$work/consumer" "${flags[@]}"
    "$work/consumer"
    "$cc" -std=c89 -pedantic -Wall -Wextra -Werror "$here/consumer.c" -o "$work/consumer-c89" "${flags[@]}"
    "$work/consumer-c89"
    "$cxx" -std=c++17 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wold-style-cast \
      $("$cxx" -Wuseless-cast -E -x c++ /dev/null >/dev/null 2>&1 && echo -Wuseless-cast) -Werror \
      "$here/consumer.cpp" -o "$work/consumer-cxx" "${flags[@]}"
    "$work/consumer-cxx"
    ;;
  dlopen)
    "$cc" "${cflags[@]}" -I"$where/include" "$here/consumer_dlopen.c" -o "$work/consumer" -ldl
    soname() { ls "$where/lib/lib$1.so."[0-9]* | grep -E '\.so\.[0-9]+$'; }
    "$work/consumer" "$(soname g726enc)" "$(soname g726dec)" "$(soname g726mc)"
    ;;
  static)
    cmake -S "$where" -B "$work/lib-build" -G Ninja -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release \
      -DG726ENC_BUILD_TESTS=OFF -DG726ENC_BUILD_TOOLS=OFF -DG726ENC_BUILD_BENCHMARKS=OFF \
      -DCMAKE_C_COMPILER="$cc" >/dev/null
    cmake --build "$work/lib-build" >/dev/null
    cmake --install "$work/lib-build" --prefix "$work/prefix" >/dev/null
    for lib in g726enc g726dec g726mc; do test -f "$work/prefix/lib/lib$lib.a"; done
    ! ls "$work"/prefix/lib/libg726*.so* 2>/dev/null
    find_package_consumer "$work/prefix"
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
