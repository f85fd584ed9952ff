# Shared part of the Debian cross toolchains: the compilers named by the
# triple, the target's libraries and headers under /usr/<triple>, and the
# emulator that runs every test program (binfmt may not be set up, so
# nothing is started without it).
set(CMAKE_C_COMPILER ${g726_triple}-gcc)
set(CMAKE_CXX_COMPILER ${g726_triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${g726_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
string(REGEX REPLACE "-.*" "" g726_qemu_arch ${CMAKE_SYSTEM_PROCESSOR})
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${g726_qemu_arch};-L;/usr/${g726_triple})
