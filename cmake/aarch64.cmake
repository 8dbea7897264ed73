# Cross build for aarch64 with Debian's g++-aarch64-linux-gnu, tested under qemu-aarch64.
set(ABX_CROSS_TRIPLET aarch64-linux-gnu)
set(ABX_CROSS_PROCESSOR aarch64)
set(ABX_CROSS_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
