# What the two Windows cross builds share: the mingw-w64 tools of zp_mingw_triple (set by the toolchain
# file that includes this one) and zp_wine_run, the script that runs their programs under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${zp_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${zp_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${zp_mingw_triple}-windres)
set(CMAKE_DLLTOOL ${zp_mingw_triple}-dlltool)
set(CMAKE_FIND_ROOT_PATH /usr/${zp_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/${zp_wine_run})
