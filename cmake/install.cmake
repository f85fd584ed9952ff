# Install rules: the header, the library (with its SONAME links when
# shared), a CMake package giving g726enc::g726enc, a pkg-config file, and
# the command-line tools.
include(CMakePackageConfigHelpers)

set(G726ENC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/g726enc)

install(TARGETS g726enc EXPORT g726encTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/g726_enc.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT g726encTargets NAMESPACE g726enc:: DESTINATION ${G726ENC_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/g726encConfig.cmake.in
  ${PROJECT_BINARY_DIR}/g726encConfig.cmake INSTALL_DESTINATION ${G726ENC_CMAKE_DIR})
# A new major version changes the interface (and the SONAME).
write_basic_package_version_file(${PROJECT_BINARY_DIR}/g726encConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/g726encConfig.cmake ${PROJECT_BINARY_DIR}/g726encConfigVersion.cmake
  DESTINATION ${G726ENC_CMAKE_DIR})

# The prefix is found from the .pc file's own place (pkg-config's
# pcfiledir), so an install with "cmake --install --prefix" anywhere, or a
# moved tree, still points at itself. The other directories stay relative to
# it, as pkg-config users may override prefix, unless given as absolute paths.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(G726ENC_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  set(G726ENC_PC_PREFIX "\${pcfiledir}/..")
  string(REPLACE "/" ";" libdir_parts "${CMAKE_INSTALL_LIBDIR}")
  foreach(part IN LISTS libdir_parts)
    string(APPEND G726ENC_PC_PREFIX "/..")
  endforeach()
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(G726ENC_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(G726ENC_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
if(BUILD_SHARED_LIBS)
  set(G726ENC_PC_CFLAGS "")
else()
  set(G726ENC_PC_CFLAGS " -DG726_ENC_STATIC")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/g726enc.pc.in ${PROJECT_BINARY_DIR}/g726enc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/g726enc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(G726ENC_BUILD_TOOLS)
  install(TARGETS g726enc_tool g726dec_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
