# The MSVC-dialect check for 32-bit Windows (cmake/msvc-dialect.cmake).
set(CMAKE_SYSTEM_PROCESSOR X86)
set(MSVC_DIALECT_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/msvc-dialect.cmake)
