# What a Windows user downloads: the programs, stripped, with README.txt and LICENSE.txt, as a
# zip and as an installer (CPack's ZIP and NSIS generators), and each program's debug
# information split off into symbols/<program>.exe.debug, which the stripped exe names in its
# debug link. Included after the programs are declared.
set(RT_PACKAGE_NAME "rt-demos")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(RT_PACKAGE_ARCH win64)
else()
  set(RT_PACKAGE_ARCH win32)
endif()
set(RT_PACKAGE_BASENAME "${RT_PACKAGE_NAME}-${PROJECT_VERSION}-${RT_PACKAGE_ARCH}")
# Each build installs as a product of its own, so both can be installed side by side on 64-bit
# Windows: its name is its folder's, its Start-menu folder's and its uninstall entry's.
if(RT_PACKAGE_ARCH STREQUAL win64)
  set(RT_INSTALL_NAME "${RT_PRODUCT_NAME} (64-bit)")
else()
  set(RT_INSTALL_NAME "${RT_PRODUCT_NAME}")
endif()

# The other build's product, whose installs share c:\mydownloads with this one's.
if(RT_PACKAGE_ARCH STREQUAL win64)
  set(RT_OTHER_INSTALL_NAME "${RT_PRODUCT_NAME}")
else()
  set(RT_OTHER_INSTALL_NAME "${RT_PRODUCT_NAME} (64-bit)")
endif()

# rt_installed_names(<files var> <shortcuts var>): the files the installer writes into the
# install folder (the programs, README.txt, LICENSE.txt and the uninstaller, Uninstall.exe) and
# the names of its Start-menu shortcuts (the programs and README). The uninstaller removes
# nothing else, so both come from here.
function(rt_installed_names files_var shortcuts_var)
  get_property(programs GLOBAL PROPERTY RT_PROGRAMS)
  set(files)
  foreach(program IN LISTS programs)
    list(APPEND files ${program}.exe)
  endforeach()
  list(APPEND files README.txt LICENSE.txt Uninstall.exe)
  set(${files_var} ${files} PARENT_SCOPE)
  set(${shortcuts_var} ${programs} README PARENT_SCOPE)
endfunction()

find_program(RT_OBJCOPY NAMES ${MINGW_TRIPLE}-objcopy objcopy)

# <folder>/<exe>: the shipped exe of target; symbols/<exe>.debug: the rest, or
# symbols/<symbols>.exe.debug where two shipped exes have one name.
function(_rt_split_debug_info target folder)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(symbols_name ${name})
  if(ARGC GREATER 2)
    set(symbols_name ${ARGV2})
  endif()
  set(stripped ${folder}/${name}.exe)
  set(symbols ${CMAKE_BINARY_DIR}/symbols/${symbols_name}.exe.debug)
  # The debug link holds the symbol file's name and checksum, so a debugger finds the right one.
  add_custom_command(
    OUTPUT ${stripped} ${symbols}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder} ${CMAKE_BINARY_DIR}/symbols
    COMMAND ${RT_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${symbols}
    COMMAND ${RT_OBJCOPY} --strip-all --add-gnu-debuglink=${symbols} $<TARGET_FILE:${target}>
            ${stripped}
    DEPENDS ${target}
    COMMENT "Splitting the debug information off ${name}.exe"
    VERBATIM)
  add_custom_target(${target}_stripped ALL DEPENDS ${stripped} ${symbols})
  set_property(GLOBAL APPEND PROPERTY RT_STRIPPED_EXES ${stripped})
endfunction()

function(rt_add_packaging)
  get_property(programs GLOBAL PROPERTY RT_PROGRAMS)
  if(NOT programs OR NOT RT_OBJCOPY)
    return()
  endif()
  foreach(program IN LISTS programs)
    _rt_split_debug_info(${program} ${CMAKE_BINARY_DIR}/stripped)
    install(PROGRAMS ${CMAKE_BINARY_DIR}/stripped/${program}.exe DESTINATION .)
  endforeach()
  # The two uninstallers, machine/Uninstall.exe and user/Uninstall.exe, in a folder of their own
  # that only the installer takes in (CPackOptions.cmake.in): the zip has no uninstall.
  set(RT_INSTALLER_ONLY_DIR ${CMAKE_BINARY_DIR}/installer-only)
  foreach(scope IN ITEMS machine user)
    _rt_split_debug_info(uninstaller_${scope} ${RT_INSTALLER_ONLY_DIR}/${scope} Uninstall-${scope})
  endforeach()

  # Notepad before Windows 10 shows a file with bare line feeds as one line.
  set(RT_VERSION ${PROJECT_VERSION})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/packaging/README.txt.in ${CMAKE_BINARY_DIR}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt
                 COPYONLY)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_NAME "${RT_PACKAGE_NAME}")
  set(CPACK_PACKAGE_VENDOR "${RT_COMPANY_NAME}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Two small Windows programs built on the rt runtime")
  set(CPACK_PACKAGE_FILE_NAME "${RT_PACKAGE_BASENAME}")
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "${RT_INSTALL_NAME}")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${RT_INSTALL_NAME}")
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt)
  set(CPACK_VERBATIM_VARIABLES ON)
  # The installer's script is ours (cmake/packaging/NSIS.template.in): per-machine or for the
  # current user, elevated only for all users, upgrades in place, asks the per-user uninstaller
  # which installs are genuine and what a folder holds, stops while a program of ours runs, the
  # c:\mydownloads component, and the 64-bit installer's refusal on 32-bit Windows.
  list(PREPEND CMAKE_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake/packaging)
  set(CPACK_NSIS_PACKAGE_NAME "${RT_INSTALL_NAME} ${PROJECT_VERSION}")
  set(CPACK_NSIS_DISPLAY_NAME "${RT_INSTALL_NAME}")
  set(CPACK_NSIS_MUI_ICON ${RT_RESOURCES_DIR}/icons/racetest.ico)
  set(CPACK_NSIS_INSTALLED_ICON_NAME racetest.exe)
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
  if(RT_PACKAGE_ARCH STREQUAL win64)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_RT_COMMON_FILES "$COMMONFILES64")
  else()
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
    set(CPACK_RT_COMMON_FILES "$COMMONFILES32")
  endif()
  # Our own values for the installer's script; CPack passes on every CPACK_ variable.
  set(CPACK_RT_ARCH ${RT_PACKAGE_ARCH})
  set(CPACK_RT_RELEASE_NAME "${RT_PRODUCT_NAME}")
  # The installed files (the uninstaller apart: each scope has its own) and the shortcuts to
  # them, as macro calls for the script's loops.
  rt_installed_names(installed_files shortcuts)
  list(REMOVE_ITEM installed_files Uninstall.exe)
  set(CPACK_RT_FOR_EACH_FILE "")
  set(CPACK_RT_FOR_EACH_SHORTCUT "")
  foreach(link IN LISTS shortcuts)
    set(target "${link}.exe")
    if(link STREQUAL README)
      set(target README.txt)
    endif()
    string(APPEND CPACK_RT_FOR_EACH_SHORTCUT "  !insertmacro \${MACRO} \"${link}\" \"${target}\"\n")
  endforeach()
  foreach(name IN LISTS installed_files)
    string(APPEND CPACK_RT_FOR_EACH_FILE "  !insertmacro \${MACRO} \"${name}\"\n")
  endforeach()
  # The installer is named ...-setup.exe, the zip keeps the plain name.
  configure_file(${CMAKE_SOURCE_DIR}/cmake/packaging/CPackOptions.cmake.in
                 ${CMAKE_BINARY_DIR}/CPackOptions.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/packaging/SignStaged.cmake)
  set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
  include(CPack)
endfunction()
