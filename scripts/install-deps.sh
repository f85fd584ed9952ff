#!/usr/bin/env bash
# Installs the Debian packages the build and the test suite need, if any are
# missing. Needs root (or sudo) only when something has to be installed.
set -euo pipefail

#   scripts/install-deps.sh          everything the test suite needs
#   scripts/install-deps.sh tools    only what building the libraries and tools needs
# What building the libraries and the tools needs.
packages=(cmake ninja-build g++ make pkg-config libcli11-dev libsoxr-dev)
# What the whole test suite needs besides.
if [ "${1:-}" != tools ]; then
  packages+=(
    binutils clang clang-format libclang-rt-14-dev libgtest-dev libbenchmark-dev valgrind
    g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-arm-linux-gnueabihf g++-mipsel-linux-gnu
    g++-i686-linux-gnu qemu-user g++-mingw-w64-x86-64-posix libc++-14-dev libc++abi-14-dev
    python3-dev python3-numpy python3-pytest python3-venv python3-setuptools python3-wheel
    pybind11-dev
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
