# The MSVC-dialect check for 64-bit Windows (cmake/msvc-dialect.cmake).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(MSVC_DIALECT_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-dialect.cmake)
