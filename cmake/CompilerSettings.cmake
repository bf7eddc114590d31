# Warnings for every target of the project; errors when RT_WARNINGS_AS_ERRORS is on (CI and script/test).
option(RT_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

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
    # Self-contained exes: MinGW's C++ and thread libraries are linked in, not needed as DLLs.
    target_link_options(${target} PRIVATE -static)
  endif()
  if(WIN32)
    # ANSI entry points throughout, and no min/max macros.
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  endif()
endfunction()
