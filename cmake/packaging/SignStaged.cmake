# Run by CPack after it has installed into its staging folder, before it packs: signs every
# exe there when script/package was given a certificate (RT_SIGN_PFX in the environment, its
# password in RT_SIGN_PASSWORD), so the zip and the installer carry signed programs.
if(NOT DEFINED ENV{RT_SIGN_PFX} OR "$ENV{RT_SIGN_PFX}" STREQUAL "")
  return()
endif()
file(GLOB_RECURSE exes "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe")
foreach(exe IN LISTS exes)
  execute_process(
    COMMAND osslsigncode sign -pkcs12 "$ENV{RT_SIGN_PFX}" -pass "$ENV{RT_SIGN_PASSWORD}"
            -n "${CPACK_NSIS_DISPLAY_NAME}" -h sha256 -in "${exe}" -out "${exe}.signed"
    RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "osslsigncode could not sign ${exe}")
  endif()
  file(RENAME "${exe}.signed" "${exe}")
endforeach()
