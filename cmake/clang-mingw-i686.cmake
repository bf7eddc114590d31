# Cross-build for 32-bit Windows with Clang, using MinGW-w64's headers, libraries and GCC's C++ library.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)
# GCC's own folder of the installed MinGW-w64 GCC (its version and thread model, such as
# 12-posix): its libraries, crtbegin.o and C++ headers are the ones Clang builds against.
execute_process(COMMAND ${MINGW_TRIPLE}-gcc-posix -print-libgcc-file-name
                OUTPUT_VARIABLE _rt_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE _rt_libgcc_result ERROR_QUIET)
if(NOT _rt_libgcc_result EQUAL 0 OR NOT EXISTS "${_rt_libgcc}")
  message(FATAL_ERROR "${MINGW_TRIPLE}-gcc-posix did not name its libgcc: the Clang build needs "
                      "MinGW-w64 GCC (g++-mingw-w64-i686) for its C++ library")
endif()
get_filename_component(GCC_DIR "${_rt_libgcc}" DIRECTORY)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_SYSROOT /usr/${MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# Without the sysroot and the explicit C++ headers Clang picks up the host's. GCC's libraries
# keep thread-locals (std::call_once's among them) in emulated TLS; Clang must reach them so.
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc++ -isystem ${GCC_DIR}/include/c++ -isystem ${GCC_DIR}/include/c++/${MINGW_TRIPLE} -isystem ${GCC_DIR}/include/c++/backward -pthread -femulated-tls")
set(CMAKE_C_FLAGS_INIT "-pthread -femulated-tls")
# The C++ header flags reach the link line too, where Clang would call them unused. -B makes
# Clang link GCC's crtbegin.o, which registers the DWARF unwind tables; MinGW-w64's stub does
# not, and every throw would then abort.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fuse-ld=lld -L${GCC_DIR} -B${GCC_DIR} -pthread -Wno-unused-command-line-argument")
# A DLL (the tests build one) links the same way.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")

include(${CMAKE_CURRENT_LIST_DIR}/mingw-target.cmake)
