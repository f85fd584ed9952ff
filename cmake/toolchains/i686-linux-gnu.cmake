# Cross build for 32-bit x86 Linux with Debian's cross compiler
# (g++-i686-linux-gnu). An x86-64 kernel runs i686 programs itself, so test
# programs are started through the target's own dynamic loader with the
# target's libraries; qemu-i386 is not used (it hangs in pthread_create).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(g726_triple i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/${g726_triple}/lib/ld-linux.so.2;--library-path;/usr/${g726_triple}/lib)
