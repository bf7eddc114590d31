# Warnings for every target of the project; errors when RT_WARNINGS_AS_ERRORS is on (CI and script/test).
option(RT_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

# The checked build (preset x86-checked, MinGW GCC): undefined behaviour traps, the C++ library
# checks its preconditions, every function has a stack canary, and every exe gets the guard-page
# operator new of checked/. Its tests run through script/lib/checked_run.sh (cmake/Testing.cmake),
# which fails a test whose output holds a trap or heap report even when the test itself passed.
option(RT_CHECKED "Build with undefined-behaviour traps and heap checking (MinGW GCC)" OFF)
if(RT_CHECKED)
  if(NOT MINGW OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "RT_CHECKED needs MinGW-w64 GCC")
  endif()
  # A trap is an illegal instruction: no sanitizer runtime exists for MinGW, and none is needed.
  set(languages $<COMPILE_LANGUAGE:C,CXX>)
  add_compile_options($<${languages}:-fsanitize=undefined> $<${languages}:-fsanitize-undefined-trap-on-error>
                      $<${languages}:-fstack-protector-all> $<${languages}:-fno-omit-frame-pointer>)
  add_compile_definitions($<${languages}:_GLIBCXX_ASSERTIONS>)
  # The stack protector's runtime (libssp) is linked only when the link also names it.
  add_link_options(-fstack-protector-all)
endif()

# The host builds of rt's Win32-free parts (presets native-asan, native-tsan, fuzz): every
# target is instrumented, GoogleTest too, so that its containers and threads are seen the same
# way. address: AddressSanitizer with UndefinedBehaviorSanitizer; thread: ThreadSanitizer;
# fuzzer: the libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer (Clang).
set(RT_SANITIZER "" CACHE STRING "Sanitizer of a host build: address, thread, fuzzer or none")
set_property(CACHE RT_SANITIZER PROPERTY STRINGS "" address thread fuzzer)
if(RT_SANITIZER)
  if(WIN32)
    message(FATAL_ERROR "RT_SANITIZER is for host builds; the Windows builds have RT_CHECKED")
  endif()
  if(RT_SANITIZER STREQUAL "address")
    set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
  elseif(RT_SANITIZER STREQUAL "thread")
    set(sanitizer_flags -fsanitize=thread)
  elseif(RT_SANITIZER STREQUAL "fuzzer")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "The fuzzer build needs Clang (CMAKE_CXX_COMPILER=clang++)")
    endif()
    set(sanitizer_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  else()
    message(FATAL_ERROR "RT_SANITIZER must be address, thread or fuzzer, not '${RT_SANITIZER}'")
  endif()
  add_compile_options(${sanitizer_flags} -fno-omit-frame-pointer -g -O1)
  add_link_options(${sanitizer_flags})
endif()

function(rt_project_settings target)
  target_compile_features(${target} PRIVATE cxx_std_20)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
    if(RT_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
      -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference
      -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wundef)
    if(RT_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  if(MINGW)
    # Self-contained exes: MinGW's C++ and thread libraries are linked in, not needed as DLLs
    # (with -static-libgcc -static-libstdc++ alone the posix variant still imports
    # libwinpthread-1.dll).
    target_link_options(${target} PRIVATE -static)
    rt_hardening(${target})
  endif()
  if(RT_CHECKED)
    # After the hardening's canary in some functions, the checked build's in all of them (SHELL:
    # keeps CMake from dropping it as a repeat of the one above).
    target_compile_options(${target} PRIVATE "SHELL:-fstack-protector-all")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE rt_guard_heap)
    endif()
  endif()
  if(WIN32)
    # ANSI entry points throughout, and no min/max macros.
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  endif()
  _rt_precompiled_headers(${target} rt_headers)
endfunction()

# The Windows builds parse the headers that most files include (Windows' and the standard
# library's, and GoogleTest's in test code) once per build, into a precompiled header each
# target takes: they were half of a source's compile time, and two thirds of a test file's.
# There are two, as the code is built two ways: rt_headers with the settings of the code that
# ships, rt_test_headers with those of test code (rt_test_code_settings). A file that cannot
# take its header fails to build (Clang refuses a header made with other settings; GCC too,
# with the -Winvalid-pch that CMake gives every file taking one), rather than parse the headers
# again in silence. The lint compiles each file with its own includes alone, so an include that
# a file lacks is still found.
function(_rt_precompiled_headers target headers)
  if(NOT WIN32 OR MSVC OR target MATCHES "^rt_(test_)?headers$")
    return()
  endif()
  if(NOT TARGET ${headers})
    add_library(${headers} OBJECT ${PROJECT_SOURCE_DIR}/cmake/precompiled_headers.cpp)
    rt_project_settings(${headers})
    set(header ${PROJECT_SOURCE_DIR}/cmake/precompiled_headers.h)
    if(headers STREQUAL "rt_test_headers")
      target_link_libraries(${headers} PRIVATE GTest::gtest)
      rt_test_code_settings(${headers})
      set(header ${PROJECT_SOURCE_DIR}/cmake/precompiled_test_headers.h)
    endif()
    target_precompile_headers(${headers} PRIVATE ${header})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${headers})
endfunction()

# Test code (the test exes' own sources and GoogleTest) is optimised only as far as -Og, whatever
# the build type: it compiles in about half the time, and what it tests (rt, the programs' own
# libraries, the programs it starts) is still built as it ships. The host builds keep their
# sanitizers' level.
function(rt_test_code_settings target)
  if(NOT MSVC AND NOT RT_SANITIZER)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
  endif()
  # A project target (GoogleTest's own are not) takes the test code's precompiled header.
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(reused)
    _rt_precompiled_headers(${target} rt_test_headers)
  endif()
endfunction()

# Exploit mitigations for code that ships: ASLR (with 64-bit entropy on x64) and DEP, which the
# loader takes from the PE header, a stack canary in functions with local arrays, and checked
# string and memory calls where the size is known at compile time. _FORTIFY_SOURCE needs the
# optimiser, so Debug builds go without it. Control-flow guard is left out: neither GCC 12 nor
# Clang 14 with its lld can make the guard tables for MinGW targets.
function(rt_hardening target)
  target_compile_options(${target} PRIVATE -fstack-protector-strong)
  target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_link_options(${target} PRIVATE -fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_options(${target} PRIVATE -Wl,--high-entropy-va)
  endif()
endfunction()
