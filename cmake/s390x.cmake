# Cross build for s390x with Debian's g++-s390x-linux-gnu, tested under qemu-s390x.
set(ABX_CROSS_TRIPLET s390x-linux-gnu)
set(ABX_CROSS_PROCESSOR s390x)
set(ABX_CROSS_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
