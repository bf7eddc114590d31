# Shared by every MinGW-w64 toolchain file (GCC and Clang): where the target's headers and
# libraries are. MINGW_TRIPLE is set by the includer. Wine is not needed to configure or build:
# the tests' emulator is set where the tests are declared (cmake/Testing.cmake).
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
