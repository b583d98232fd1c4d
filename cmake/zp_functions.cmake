# Helpers shared by the folders: library naming and the kernel import library.

# Gives a shared library its Windows file name (NAME.DLL) on every target.
function(zp_windows_library_name target name)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} PREFIX "" SUFFIX ".DLL")
  if(WIN32)
    # The import library CMake would make is never used: everything links the kernel by ordinal.
    set_target_properties(${target} PROPERTIES IMPORT_PREFIX "lib" IMPORT_SUFFIX ".cmake-implib.a")
  endif()
endfunction()

# Gives a Windows binary its version resource: the project's version, a description and its file name.
function(zp_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(ZP_RC_FILE_TYPE VFT_APP)
    set(ZP_RC_FILE_NAME ${target}.exe)
  else()
    set(ZP_RC_FILE_TYPE VFT_DLL)
    get_target_property(name ${target} OUTPUT_NAME)
    set(ZP_RC_FILE_NAME ${name}.DLL)
  endif()
  set(ZP_RC_DESCRIPTION "${description}")
  set(rc ${CMAKE_BINARY_DIR}/version_info/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_info.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# Static runtime on Windows, so no mingw DLL has to sit beside our programs.
function(zp_static_windows_runtime target)
  if(WIN32)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()

# Makes a test program that CTest runs (under wine on the win32 target).
function(zp_add_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE zp_test_support ${ARG_LIBS} GTest::gtest_main)
  zp_static_windows_runtime(${target})
  add_dependencies(${target} zp_runtime)
  if(CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${ZP_OUTPUT_DIR}
                         PROPERTIES FIXTURES_REQUIRED WINE TIMEOUT 300)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${ZP_OUTPUT_DIR}
                         PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# Shared libraries must resolve every symbol when they are linked, except in sanitizer builds, where the
# sanitizer runtime lives in the program that loads them.
if(ZP_SANITIZE)
  set(ZP_NO_UNDEFINED "")
else()
  set(ZP_NO_UNDEFINED "-Wl,--no-undefined")
endif()
