#!/usr/bin/env bash
# Cross-builds the find_package consumer for Windows against an installed
# MinGW-w64 build and reads the linkage from the program's PE headers,
# since nothing here can run it.
#   windows_consumer_test.sh shared|static PREFIX WORKDIR TOOLCHAIN OBJDUMP
# shared: consumer.exe imports libg726enc.dll, libg726dec.dll and libg726mc.dll.
# static: it imports neither and exports nothing of the libraries.
set -euo pipefail
kind=$1 prefix=$2 work=$3 toolchain=$4 objdump=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
cmake -S "$here/find_package" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -Dg726enc_DIR="$prefix/lib/cmake/g726enc" -Dg726dec_DIR="$prefix/lib/cmake/g726dec" \
  -Dg726mc_DIR="$prefix/lib/cmake/g726mc" >/dev/null
cmake --build "$work" >/dev/null
headers=$("$objdump" -p "$work/consumer.exe")
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers")
echo "imports: $(tr '\n' ' ' <<<"$imports")"
fail() { echo "consumer.exe ($kind): $1" >&2; exit 1; }
if grep -q g726_ <<<"$exports"; then
  fail "re-exports the library's functions"
fi
case $kind in
  shared)
    for dll in libg726enc.dll libg726dec.dll libg726mc.dll; do
      grep -qx "$dll" <<<"$imports" || fail "does not import $dll"
    done
    ;;
  static)
    if grep -qi g726 <<<"$imports"; then fail "imports a g726 DLL"; fi
    ;;
  *)
    echo "unknown kind $kind" >&2
    exit 2
    ;;
esac
