# Cross build for 32-bit Windows with mingw-w64; programs run under wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(zp_mingw_triple i686-w64-mingw32)
set(zp_wine_run wine-run.sh)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
