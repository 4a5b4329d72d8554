# CPack runs this after staging the install tree: the program we build is
# signed before it is packed (windows/sign.sh; nothing without RM9_SIGN_PFX).
# The DLLs beside it are Qt's, QCustomPlot's and the MinGW run time's: not
# ours to sign.
set(program "${CPACK_TEMPORARY_DIRECTORY}/bin/rm9.exe")
if(DEFINED ENV{RM9_SIGN_PFX} AND EXISTS "${program}")
  execute_process(COMMAND bash "${CPACK_RM9_SIGN_SCRIPT}" "${program}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not sign ${program}")
  endif()
endif()
