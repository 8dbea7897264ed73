# find_package(abx): the imported target abx::abx.
include(${CMAKE_CURRENT_LIST_DIR}/abxTargets.cmake)
