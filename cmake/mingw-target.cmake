# Shared by every MinGW-w64 toolchain file (GCC and Clang): where the target's headers and
# libraries are, and how what is built runs. MINGW_TRIPLE is set by the includer.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run under Wine through the project's wrapper, which tells Wine's own failure to start
# a program from the program's and ends one that overruns its time (script/lib/wine-run).
find_program(WINE_PROGRAM wine REQUIRED)
get_filename_component(RT_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../script/lib/wine-run ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${RT_WINE_RUN})
