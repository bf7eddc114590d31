# rt_add_program(<name> DESCRIPTION <text> SOURCES <files...>)
# A Windows desktop program of the project: a GUI exe (no console) linked with rt, with the
# project's warnings, and with its own resources: the application manifest, a version resource
# whose FileDescription is <text> (a short name: Task Manager shows it), and the icon
# cmake/resources/icons/<name>.ico (a plain default when the program has none). The resource
# script works with windres and with rc.exe.
set(RT_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR}/resources)
set(RT_COMPANY_NAME "rt demos")
set(RT_PRODUCT_NAME "rt demos")

function(rt_add_program name)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "SOURCES" ${ARGN})
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "rt_add_program(${name}): DESCRIPTION is required")
  endif()

  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  _rt_write_resource_script(${name} "${ARG_DESCRIPTION}" ${rc})

  add_executable(${name} WIN32 ${ARG_SOURCES} ${rc})
  target_link_libraries(${name} PRIVATE rt)
  rt_project_settings(${name})
  set_property(GLOBAL APPEND PROPERTY RT_PROGRAMS ${name})
  set_property(GLOBAL APPEND PROPERTY RT_SHIPPED_EXES ${name})
  if(MSVC)
    # The manifest is embedded by the resource script; the linker's own would clash with it.
    target_link_options(${name} PRIVATE /MANIFEST:NO)
  endif()
endfunction()

# rt_add_shipped_exe(<target> FILE_NAME <name>.exe DESCRIPTION <text> ICON <ico>
#                    MANIFEST <manifest> SOURCES <files...>)
# A GUI exe that ships beside the programs without being one of them: not linked with rt, with
# the project's settings and hardening, resources of its own like a program's, and the program
# check.
function(rt_add_shipped_exe target)
  cmake_parse_arguments(ARG "" "FILE_NAME;DESCRIPTION;ICON;MANIFEST" "SOURCES" ${ARGN})
  if(NOT ARG_FILE_NAME OR NOT ARG_DESCRIPTION OR NOT ARG_ICON OR NOT ARG_MANIFEST)
    message(FATAL_ERROR "rt_add_shipped_exe(${target}): FILE_NAME, DESCRIPTION, ICON and MANIFEST are required")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  _rt_write_resource_script(${target} "${ARG_DESCRIPTION}" ${rc} ICON ${ARG_ICON}
                            MANIFEST ${ARG_MANIFEST} FILE_NAME ${ARG_FILE_NAME})
  add_executable(${target} WIN32 ${ARG_SOURCES} ${rc})
  string(REGEX REPLACE "\\.exe$" "" output_name ${ARG_FILE_NAME})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name})
  rt_project_settings(${target})
  set_property(GLOBAL APPEND PROPERTY RT_SHIPPED_EXES ${target})
  if(MSVC)
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()

# Writes the resource script of program <name> to <rc>. ICON and MANIFEST replace the
# program's icon and the application manifest, FILE_NAME the exe's name <name>.exe.
function(_rt_write_resource_script name description rc)
  cmake_parse_arguments(ARG "" "ICON;MANIFEST;FILE_NAME" "" ${ARGN})
  set(icon ${RT_RESOURCES_DIR}/icons/${name}.ico)
  if(ARG_ICON)
    set(icon ${ARG_ICON})
  elseif(NOT EXISTS ${icon})
    set(icon ${RT_RESOURCES_DIR}/icons/default.ico)
  endif()
  set(manifest ${RT_RESOURCES_DIR}/app.manifest)
  if(ARG_MANIFEST)
    set(manifest ${ARG_MANIFEST})
  endif()
  set(RT_RC_FILE_NAME ${name}.exe)
  if(ARG_FILE_NAME)
    set(RT_RC_FILE_NAME ${ARG_FILE_NAME})
  endif()

  set(version ${CMAKE_PROJECT_VERSION})
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(v ${CMAKE_PROJECT_VERSION_${part}})
    if(v STREQUAL "")
      set(v 0)
    endif()
    list(APPEND version_parts ${v})
  endforeach()
  list(JOIN version_parts "," RT_RC_VERSION_COMMAS)

  # Resource strings double their quotes; paths use forward slashes for both compilers.
  string(REPLACE "\"" "\"\"" RT_RC_DESCRIPTION "${description}")
  set(RT_RC_NAME ${name})
  set(RT_RC_VERSION ${version})
  set(RT_RC_COMPANY "${RT_COMPANY_NAME}")
  set(RT_RC_PRODUCT "${RT_PRODUCT_NAME}")
  set(RT_RC_COPYRIGHT "Copyright (C) the ${RT_PRODUCT_NAME} authors")
  set(RT_RC_FILEFLAGS 0x0L)
  file(TO_CMAKE_PATH "${icon}" RT_RC_ICON)
  file(TO_CMAKE_PATH "${manifest}" RT_RC_MANIFEST)
  configure_file(${RT_RESOURCES_DIR}/program.rc.in ${rc} @ONLY)

  # The resource compiler does not report the files the script pulls in.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${icon};${manifest}")
endfunction()

# Tests that every program declared so far, and every other exe that ships, carries its
# resources and the version of the project, needs no DLL beyond Windows' own and is hardened;
# and that its stripped copy, the one that ships, is all that and links to its symbol file. Skipped without a Python that has pefile.
function(rt_add_program_checks)
  get_property(exes GLOBAL PROPERTY RT_SHIPPED_EXES)
  get_property(stripped GLOBAL PROPERTY RT_STRIPPED_EXES)
  if(NOT exes)
    return()
  endif()
  rt_find_pefile_python(python)
  if(NOT python)
    message(STATUS "No Python 3 with pefile (python3-pefile): the program checks are skipped")
    return()
  endif()
  set(check ${python} ${CMAKE_SOURCE_DIR}/script/lib/check_exe.py --version ${PROJECT_VERSION})
  set(files)
  foreach(exe IN LISTS exes)
    list(APPEND files $<TARGET_FILE:${exe}>)
  endforeach()
  add_test(NAME program_resources COMMAND ${check} ${files})
  set_tests_properties(program_resources PROPERTIES LABELS program)
  if(stripped)
    add_test(NAME program_stripped
             COMMAND ${check} --stripped --symbols ${CMAKE_BINARY_DIR}/symbols ${stripped})
    set_tests_properties(program_stripped PROPERTIES LABELS program)
  endif()
endfunction()

# Sets <var> to a Python 3 that can import pefile. The system's own interpreter is tried after
# the one first on PATH, which may lack the distribution's modules.
function(rt_find_pefile_python var)
  if(RT_PEFILE_PYTHON)
    set(${var} ${RT_PEFILE_PYTHON} PARENT_SCOPE)
    return()
  endif()
  find_program(_rt_path_python NAMES python3)
  set(found "")
  foreach(candidate IN ITEMS ${_rt_path_python} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import pefile" RESULT_VARIABLE rc
                    OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
      set(found ${candidate})
      break()
    endif()
  endforeach()
  set(RT_PEFILE_PYTHON "${found}" CACHE FILEPATH "Python 3 with pefile, for the program checks")
  set(${var} "${found}" PARENT_SCOPE)
endfunction()
