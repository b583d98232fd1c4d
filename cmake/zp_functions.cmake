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

# Writes text to the file out only when it differs from what out holds, so a new configure does not
# relink every library that a generated file feeds.
function(zp_write_changed out text)
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${out} "${text}")
  endif()
endfunction()

# The .def file of a library for this target, in out_var, made from the export declarations of its
# headers: NAME_ORDINAL(name, argumentBytes, ordinal) lines, for each macro name in MACROS the export
# form it gives (MODULE: undecorated name at its ordinal; NONAME: by ordinal alone; NAMED: by name and
# ordinal). The i686 linker and dlltool need the stdcall decorations (`KernelAlloc@4`); x86-64 has one
# calling convention and none.
function(zp_export_def_file out_var)
  cmake_parse_arguments(ARG "" "LIBRARY" "HEADERS;MACROS" ${ARGN})
  string(REPLACE ";" " and " sources "${ARG_HEADERS}")
  set(text "; Made by the build from the export declarations of ${sources}.\nLIBRARY ${ARG_LIBRARY}\nEXPORTS\n")
  foreach(header ${ARG_HEADERS})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "[A-Z_]+_ORDINAL\\([A-Za-z0-9_]+, *[0-9]+, *[0-9]+\\)")
    foreach(line ${lines})
      string(REGEX MATCH "([A-Z_]+)_ORDINAL\\(([A-Za-z0-9_]+), *([0-9]+), *([0-9]+)\\)" _ "${line}")
      set(macro ${CMAKE_MATCH_1})
      set(name ${CMAKE_MATCH_2})
      set(decorated ${name})
      if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(decorated ${name}@${CMAKE_MATCH_3})
      endif()
      list(FIND ARG_MACROS "${macro}=MODULE" module)
      list(FIND ARG_MACROS "${macro}=NONAME" noname)
      list(FIND ARG_MACROS "${macro}=NAMED" named)
      if(module GREATER -1)
        string(APPEND text "${name}=${decorated} @${CMAKE_MATCH_4}\n")
      elseif(noname GREATER -1)
        string(APPEND text "${decorated} @${CMAKE_MATCH_4} NONAME\n")
      elseif(named GREATER -1)
        string(APPEND text "${decorated} @${CMAKE_MATCH_4}\n")
      endif()
    endforeach()
  endforeach()
  set(out ${CMAKE_BINARY_DIR}/def/${ARG_LIBRARY}.def)
  zp_write_changed(${out} "${text}")
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# The .def file of a library whose exports are written out by hand (the companion's two names), in
# out_var: written with the i686 decorations, which are removed for x86-64.
function(zp_target_def_file out_var def)
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(${out_var} ${def} PARENT_SCOPE)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  file(READ ${def} text)
  string(REGEX REPLACE "([A-Za-z0-9_])@[0-9]+" "\\1" text "${text}")
  get_filename_component(name ${def} NAME)
  set(out ${CMAKE_BINARY_DIR}/def/${name})
  zp_write_changed(${out} "${text}")
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# Gives one source of the module (a path from the top of the tree) its wider instruction set, beside the
# list that names it.
function(zp_vector_source source flag)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/${source} PROPERTIES COMPILE_OPTIONS ${flag})
endfunction()

# A copy of the module in the folder bin/FOLDER, so that a test can load it with whatever companion
# that folder holds (or none): the module finds its companion by file name beside itself.
function(zp_module_copy target)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  set(dir ${ZP_OUTPUT_DIR}/${ARG_FOLDER})
  add_custom_target(${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:ZPEPS80N> ${dir}/
    COMMENT "Copy of the module in ${ARG_FOLDER}")
  add_dependencies(${target} ZPEPS80N)
endfunction()

# A stand-in companion built as ZPTIF80N.DLL in bin/FOLDER of its own, with a copy of the module
# beside it (target TARGET_module_copy). Its import library goes to a folder of its own too, where it
# cannot collide with the real companion's.
function(zp_fake_companion target)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES" ${ARGN})
  set(dir ${ZP_OUTPUT_DIR}/${ARG_FOLDER})
  add_library(${target} SHARED ${ARG_SOURCES})
  zp_windows_library_name(${target} ZPTIF80N)
  zp_static_windows_runtime(${target})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${dir}
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target}-lib)
  target_link_libraries(${target} PRIVATE zp_kernel_imports)
  if(WIN32)
    target_link_options(${target} PRIVATE -Wl,--kill-at)
  else()
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
  endif()
  zp_module_copy(${target}_module_copy FOLDER ${ARG_FOLDER})
  add_dependencies(${target} ${target}_module_copy)
endfunction()
