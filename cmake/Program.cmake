# rt_add_program(<name> DESCRIPTION <text> SOURCES <files...>)
# A Windows desktop program of the project: a GUI exe (no console) linked with rt, with the
# project's warnings. Its manifest, version resource and icon are added here.
function(rt_add_program name)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "SOURCES" ${ARGN})
  add_executable(${name} WIN32 ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE rt)
  rt_project_settings(${name})
endfunction()
