# Common part of the toolchain files for Debian's cross compilers (g++-<triplet>). The including
# file sets ABX_CROSS_TRIPLET (e.g. aarch64-linux-gnu), ABX_CROSS_PROCESSOR and ABX_CROSS_QEMU (the
# qemu user-mode name of the processor). Tests and build-time test discovery run through that
# emulator, given explicitly because binfmt handlers may not be registered.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ABX_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${ABX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ABX_CROSS_TRIPLET}-g++)

# Libraries and headers come from the target's tree only, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ABX_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L lets dynamically linked test programs find the target's libraries too (ABX_STATIC=OFF).
find_program(ABX_QEMU NAMES qemu-${ABX_CROSS_QEMU}-static qemu-${ABX_CROSS_QEMU}
             DOC "User-mode emulator that runs the target's programs")
if(ABX_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ABX_QEMU} -L /usr/${ABX_CROSS_TRIPLET})
endif()
