# The pkg-config file as a macOS shared build writes it, rendered here where
# no macOS linker runs: a program linked with its Libs records the library's
# directory as an rpath, so that the dylib is found when the program starts.
# Run with cmake -DSOURCE_DIR=... -DWORK_DIR=... -P apple_pc_test.cmake.
set(G726_PC_PREFIX "\${pcfiledir}/../..")
set(G726_PC_LIBDIR "\${prefix}/lib")
set(G726_PC_INCLUDEDIR "\${prefix}/include")
include(${SOURCE_DIR}/cmake/g726_pc.cmake)
file(MAKE_DIRECTORY ${WORK_DIR}/lib/pkgconfig)
g726_configure_pc(${WORK_DIR}/lib/pkgconfig/g726enc.pc g726enc "encoder" 1.0.0 "" TRUE)
set(ENV{PKG_CONFIG_PATH} ${WORK_DIR}/lib/pkgconfig)
execute_process(COMMAND pkg-config --libs g726enc OUTPUT_VARIABLE libs RESULT_VARIABLE result
                OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(libdir ${WORK_DIR}/lib REALPATH)
if(NOT result EQUAL 0 OR NOT libs MATCHES "-Wl,-rpath,([^ ]+)")
  message(FATAL_ERROR "macOS .pc Libs carry no rpath: '${libs}'")
endif()
get_filename_component(rpath "${CMAKE_MATCH_1}" REALPATH)
if(NOT rpath STREQUAL libdir)
  message(FATAL_ERROR "macOS .pc rpath is ${rpath}, the library is in ${libdir}")
endif()
message(STATUS "macOS .pc Libs: ${libs}")
