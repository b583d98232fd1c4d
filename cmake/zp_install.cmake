# What `cmake --install` and `cpack -G ZIP` put in a release.
#   Windows: DIR/bin holds the three libraries and epsfilter.exe side by side.
#   Linux:   DIR/lib/zpeps80n holds them, DIR/bin/epsfilter links to the program there, which finds the
#            module beside its own real path.
# Headers go to DIR/include/zpeps80n in the folders they have here, so that their relative includes
# hold; the README and the example host go to DIR/share/doc/zpeps80n.
set(ZP_PUBLIC_HEADERS
  filter/host_records.h
  filter/result_codes.h
  common/call_convention.h
  kernel/kernel_ordinals.h)
set(ZP_RELEASE_BINARIES ZPEPS80N ZPTIF80N QXKRN80N epsfilter)

if(WIN32)
  set(ZP_INSTALL_BIN_DIR bin)
else()
  set(ZP_INSTALL_BIN_DIR lib/zpeps80n)
endif()
foreach(target ${ZP_RELEASE_BINARIES})
  # Copied as built: the libraries keep their Windows names, and the Linux ones their $ORIGIN search path.
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${ZP_INSTALL_BIN_DIR})
endforeach()
if(NOT WIN32)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/epsfilter\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK ../lib/zpeps80n/epsfilter \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> ../lib/zpeps80n/epsfilter\")")
endif()
foreach(header ${ZP_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${header} DESTINATION include/zpeps80n/${folder})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/zpeps80n)
install(FILES ${CMAKE_SOURCE_DIR}/examples/host.c DESTINATION share/doc/zpeps80n/examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zpeps80n)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ZP_PACKAGE_SYSTEM win64)
  else()
    set(ZP_PACKAGE_SYSTEM win32)
  endif()
else()
  set(ZP_PACKAGE_SYSTEM linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME zpeps80n-${PROJECT_VERSION}-${ZP_PACKAGE_SYSTEM})
include(CPack)
