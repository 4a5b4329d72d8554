# CPack runs this after making a package: the MSI is signed here; the NSIS
# installer and its uninstaller sign themselves (!finalize in NSIS.template.in).
foreach(package ${CPACK_PACKAGE_FILES})
  if(DEFINED ENV{RM9_SIGN_PFX} AND package MATCHES "\\.msi$")
    execute_process(COMMAND bash "${CPACK_RM9_SIGN_SCRIPT}" "${package}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Could not sign ${package}")
    endif()
  endif()
endforeach()
