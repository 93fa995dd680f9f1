# Cross-building the Windows programs (64-bit) with mingw-w64 on Linux:
#   cmake -G Ninja -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DQUARVEL_BUILD_UI=OFF
# The -posix compilers are used by their full names: the -win32 variant has no std::thread.
# Test programs run under wine through scripts/wine-run.sh (the emulator ctest uses).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_quarvel_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_quarvel_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_quarvel_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_quarvel_mingw}-windres)
set(CMAKE_AR ${_quarvel_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_quarvel_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_quarvel_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: the programs then need no libstdc++/libgcc/winpthread DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
