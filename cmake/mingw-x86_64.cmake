# Cross build for 64-bit Windows with mingw-w64; programs run under wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(zp_mingw_triple x86_64-w64-mingw32)
set(zp_wine_run wine64-run.sh)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
