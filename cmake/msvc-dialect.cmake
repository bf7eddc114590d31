# Shared part of the MSVC-dialect toolchain files: Clang in MSVC's dialect (clang-cl, target
# <arch>-pc-windows-msvc), so that CMake takes the project's MSVC branches and gives every source
# MSVC's flags. MSVC_DIALECT_ARCH (i686 or x86_64) is set by the includer. It compiles, it does
# not link: MSVC's libraries and the Windows SDK are not here. MinGW-w64's headers stand in for
# the SDK's and LLVM's C++ library for MSVC's (script/lib/msvc_dialect_check.py says what is
# and is not checked).
set(CMAKE_SYSTEM_NAME Windows)
set(MINGW_TRIPLE ${MSVC_DIALECT_ARCH}-w64-mingw32)

find_program(RT_CLANG_CL NAMES clang-cl clang-cl-14 REQUIRED)
# LLVM's own folder (/usr/lib/llvm-N), for its C++ headers and its MSVC-style tools.
get_filename_component(_rt_clang_cl "${RT_CLANG_CL}" REALPATH)
get_filename_component(_rt_llvm "${_rt_clang_cl}" DIRECTORY)
get_filename_component(_rt_llvm "${_rt_llvm}" DIRECTORY)
set(_rt_libcxx ${_rt_llvm}/include/c++/v1)
if(NOT EXISTS ${_rt_libcxx}/__config)
  message(FATAL_ERROR "No LLVM C++ headers in ${_rt_libcxx}: the MSVC-dialect check needs them "
                      "(libc++-14-dev)")
endif()

set(CMAKE_C_COMPILER ${RT_CLANG_CL})
set(CMAKE_CXX_COMPILER ${RT_CLANG_CL})
set(CMAKE_C_COMPILER_TARGET ${MSVC_DIALECT_ARCH}-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET ${MSVC_DIALECT_ARCH}-pc-windows-msvc)
set(CMAKE_RC_COMPILER ${_rt_llvm}/bin/llvm-rc)
set(CMAKE_LINKER ${_rt_llvm}/bin/lld-link)
set(CMAKE_AR ${_rt_llvm}/bin/llvm-lib)
set(CMAKE_MT ${_rt_llvm}/bin/llvm-mt)
# Nothing links here, so CMake's own checks of the compiler only compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The headers. /X: no INCLUDE from the environment. The SDK's windows.h says which processor
# it is for (_X86_, _AMD64_) from the compiler's own macros; MinGW-w64's expects GCC to have
# said it. The CRT is the universal one, as MSVC links it, with setjmp declared as MSVC
# declares it and MSVC's const-correct C++ overloads (strchr of a const string is const).
# LLVM's C++ library goes without MSVC's vcruntime headers, which are not here. The forced
# header mends what MinGW-w64's headers give a compiler that is not GCC
# (msvc-dialect/mingw_headers.h).
if(MSVC_DIALECT_ARCH STREQUAL "i686")
  # MSVC's default for 32-bit code since Visual Studio 2012.
  set(_rt_arch "/arch:SSE2 -D_X86_")
else()
  set(_rt_arch "-D_AMD64_")
endif()
set(_rt_headers "/X ${_rt_arch} -D_UCRT -DUSE_NO_MINGW_SETJMP_TWO_ARGS -D_CONST_RETURN=const -D_CRT_CONST_CORRECT_OVERLOADS -D_LIBCPP_NO_VCRUNTIME \"/FI${CMAKE_CURRENT_LIST_DIR}/msvc-dialect/mingw_headers.h\" -imsvc ${_rt_libcxx} -imsvc /usr/${MINGW_TRIPLE}/include")
# What MSVC rejects and Clang would let through: GNU extensions (inline assembly, which Clang's
# own intrin.h is written in, is looked for by script/lib/msvc_dialect_check.py).
set(_rt_dialect "-Werror=gnu -Werror=vla")
set(CMAKE_C_FLAGS_INIT "${_rt_headers} ${_rt_dialect}")
set(CMAKE_CXX_FLAGS_INIT "${_rt_headers} ${_rt_dialect}")
# MSVC has no POSIX threads. MinGW-w64's pthread.h stands in here, and the checks of
# CMake's FindThreads only compile, so they would find them, and GoogleTest would take them.
foreach(_rt_check CMAKE_HAVE_LIBC_PTHREAD CMAKE_HAVE_PTHREADS_CREATE CMAKE_HAVE_PTHREAD_CREATE
                  THREADS_HAVE_PTHREAD_ARG)
  set(${_rt_check} "" CACHE INTERNAL "")
endforeach()
