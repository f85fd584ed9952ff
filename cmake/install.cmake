# Install rules: each library with its header (and its SONAME links when
# shared), a CMake package (g726enc::g726enc, g726dec::g726dec, g726mc::g726mc), a
# pkg-config file, and the command-line tools with their manual pages and
# bash completion.
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/g726_pc.cmake)

# The prefix is found from the .pc file's own place (pkg-config's
# pcfiledir), so an install with "cmake --install --prefix" anywhere, or a
# moved tree, still points at itself. The other directories stay relative to
# it, as pkg-config users may override prefix, unless given as absolute paths.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(G726_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  set(G726_PC_PREFIX "\${pcfiledir}/..")
  string(REPLACE "/" ";" libdir_parts "${CMAKE_INSTALL_LIBDIR}")
  foreach(part IN LISTS libdir_parts)
    string(APPEND G726_PC_PREFIX "/..")
  endforeach()
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(G726_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(G726_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()

# NAME: the target and package; HEADER: its public header; PREFIX: the
# header's macro prefix; DESCRIPTION: for pkg-config.
function(g726_install_library name header prefix description)
  set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  install(TARGETS ${name} EXPORT ${name}Targets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/include/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT ${name}Targets NAMESPACE ${name}:: DESTINATION ${cmake_dir})

  set(G726_PACKAGE ${name})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/g726Config.cmake.in
    ${PROJECT_BINARY_DIR}/${name}Config.cmake INSTALL_DESTINATION ${cmake_dir})
  # A new major version changes the interface (and the SONAME).
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/${name}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/${name}Config.cmake ${PROJECT_BINARY_DIR}/${name}ConfigVersion.cmake
    DESTINATION ${cmake_dir})

  if(BUILD_SHARED_LIBS)
    set(cflags "")
  else()
    set(cflags " -D${prefix}_STATIC")
  endif()
  if(APPLE AND BUILD_SHARED_LIBS)
    set(rpath TRUE)
  else()
    set(rpath FALSE)
  endif()
  g726_configure_pc(${PROJECT_BINARY_DIR}/${name}.pc ${name} "${description}" ${PROJECT_VERSION}
                    "${cflags}" ${rpath})
  install(FILES ${PROJECT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

g726_install_library(g726enc g726_enc.h G726_ENC "Bit-exact G.726 ADPCM encoder")
g726_install_library(g726dec g726_dec.h G726_DEC "Bit-exact G.726 ADPCM decoder")
g726_install_library(g726mc g726_mc.h G726_MC "Bit-exact G.726 ADPCM for many channels at once")

if(G726ENC_BUILD_TOOLS)
  install(TARGETS g726enc_tool g726dec_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(tool g726enc g726dec)
    configure_file(${PROJECT_SOURCE_DIR}/tools/man/${tool}.1.in ${PROJECT_BINARY_DIR}/man/${tool}.1 @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/man/${tool}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # bash-completion loads a command's completion from a file of its name.
    install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/g726.bash
      DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${tool})
  endforeach()
endif()
