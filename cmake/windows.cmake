# Cross build for 64-bit Windows with Debian's MinGW-w64 compiler (g++-mingw-w64-x86-64), tested
# under Wine (wine64). The posix variant of the compiler has std::thread, which the tests use.
# Wine keeps its prefix in the build directory, made once on the first start.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The 64-bit loader itself: Debian's wine wrapper warns on every start when wine32 is missing.
# Wine names the host's files in the host's character set: a UTF-8 locale, so that every
# Windows file name has one (without it a name such as "設定" cannot be created).
find_program(ABX_WINE NAMES wine64 wine PATHS /usr/lib/wine DOC "Wine's loader for 64-bit Windows programs")
if(ABX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR env LC_ALL=C.UTF-8 WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
                                      ${ABX_WINE})
endif()
