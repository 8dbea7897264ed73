# Cross build for i686 with Debian's g++-i686-linux-gnu, tested under qemu-i386.
set(ABX_CROSS_TRIPLET i686-linux-gnu)
set(ABX_CROSS_PROCESSOR i686)
set(ABX_CROSS_QEMU i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
