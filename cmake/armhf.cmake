# Cross build for armhf with Debian's g++-arm-linux-gnueabihf, tested under qemu-arm.
set(ABX_CROSS_TRIPLET arm-linux-gnueabihf)
set(ABX_CROSS_PROCESSOR armv7l)
set(ABX_CROSS_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
