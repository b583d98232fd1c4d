# Cross build for 32-bit Windows with mingw-w64; programs run under wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(zp_mingw_triple i686-w64-mingw32)
set(zp_wine_run wine-run.sh)
# 32-bit Windows promises only 4-byte stack alignment at a call: code built by MSVC or Delphi keeps no
# more, nor need a thread's first frame. GCC assumes 16 unless told, and then lets SSE instructions that
# need 16 (and spills with aligned moves) address the stack. Told to assume 4 and to keep 4, as MSVC
# does, it realigns exactly the functions that keep 16-byte data on the stack, at their entry; keeping
# 16 for its own calls instead would make every function that calls another realign, which cost a
# whole info or save under wine 4 to 11 per cent more processor time. The libraries linked in from the
# compiler's run-time are built without SSE and need no more than 4 (tests/frame/check_vector_moves.sh
# looks at their code too).
set(zp_i686_stack_flags "-mincoming-stack-boundary=2 -mpreferred-stack-boundary=2")
set(CMAKE_C_FLAGS_INIT "${zp_i686_stack_flags}")
set(CMAKE_CXX_FLAGS_INIT "${zp_i686_stack_flags}")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
