# Cross build for 32-bit little-endian MIPS Linux with Debian's cross
# compiler (g++-mipsel-linux-gnu); test programs run under qemu-mipsel.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(g726_triple mipsel-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
