# The pkg-config file of one library. The caller sets G726_PC_PREFIX,
# G726_PC_LIBDIR and G726_PC_INCLUDEDIR (see install.cmake); NAME is the
# library and package, CFLAGS what users must define (static builds), and
# RPATH whether linking should record the library's directory (macOS
# shared builds): the dylib's install name is its absolute path under the
# prefix it was installed to, and the rpath finds it too where that tree was
# moved afterwards, since the .pc file is relocatable (${pcfiledir}).
set(G726_PC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/g726.pc.in)

function(g726_configure_pc output name description version cflags rpath)
  set(G726_PC_NAME ${name})
  set(G726_PC_DESCRIPTION "${description}")
  set(G726_PC_VERSION ${version})
  set(G726_PC_CFLAGS "${cflags}")
  if(rpath)
    set(G726_PC_LIBS_RPATH " -Wl,-rpath,\${libdir}")
  else()
    set(G726_PC_LIBS_RPATH "")
  endif()
  configure_file(${G726_PC_TEMPLATE} ${output} @ONLY)
endfunction()
