# Cross build for 32-bit ARM Linux, hard-float (armhf), with Debian's cross
# compiler (g++-arm-linux-gnueabihf); test programs run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(g726_triple arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
