# CPack's External generator runs this after staging the install tree: it
# lists the staged files for WiX with wixl-heat, configures rm9.wxs.in and
# builds the MSI with wixl (both from Debian's msitools).
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
set(work "${CPACK_TOPLEVEL_DIRECTORY}/msi")
file(MAKE_DIRECTORY "${work}")

file(GLOB_RECURSE files RELATIVE "${stage}" "${stage}/*")
list(SORT files)
list(TRANSFORM files PREPEND "${stage}/")
string(REPLACE ";" "\n" listing "${files}")
file(WRITE "${work}/files.txt" "${listing}\n")
execute_process(
  COMMAND wixl-heat --prefix "${stage}/" --directory-ref INSTALLDIR --component-group CG.files
          --var var.SourceDir --win64
  INPUT_FILE "${work}/files.txt" OUTPUT_FILE "${work}/files.wxs" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "wixl-heat failed")
endif()

set(DISPLAY_NAME "${CPACK_NSIS_DISPLAY_NAME}")
set(VERSION "${CPACK_PACKAGE_VERSION}")
set(VENDOR "${CPACK_PACKAGE_VENDOR}")
set(SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
set(REGISTRY_KEY "${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
# wixl takes the sources' paths relative to the folder it runs in.
file(COPY_FILE "${CPACK_RM9_ICO}" "${work}/rm9.ico")
set(ICO "msi/rm9.ico")
configure_file("${CPACK_RM9_WXS_TEMPLATE}" "${work}/rm9.wxs" @ONLY)

file(RELATIVE_PATH stage_relative "${CPACK_TOPLEVEL_DIRECTORY}" "${stage}")
set(msi "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")
execute_process(
  COMMAND wixl --arch x64 -D SourceDir=${stage_relative} -D Win64=yes -o "${msi}" msi/rm9.wxs msi/files.wxs
  WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "wixl failed to build ${msi}")
endif()

# wixl 0.101 leaves the database without a code page, and drops every text
# outside ASCII from its tables. The database gets the Cyrillic code page of
# its language (1049), then the Russian texts. wixl also marks the action that
# sets the working folder as deferred (2048 + 51): it must run at once (51),
# before the folders are costed.
set(queries
  "UPDATE `Property` SET `Value`='${CPACK_NSIS_DISPLAY_NAME}' WHERE `Property`='ProductName'"
  "UPDATE `Shortcut` SET `Name`='RM-9|${CPACK_NSIS_DISPLAY_NAME}', `Description`='${SUMMARY}' WHERE `Shortcut`='rm9'"
  "UPDATE `LaunchCondition` SET `Description`='Уже установлена более новая версия программы.' WHERE `Condition`='NOT WIX_DOWNGRADE_DETECTED'"
  "UPDATE `CustomAction` SET `Type`=51 WHERE `Action`='SetWorkDir'")
file(WRITE "${work}/_ForceCodepage.idt" "\r\n\r\n1251\t_ForceCodepage\r\n")
execute_process(COMMAND msibuild "${msi}" -i "${work}/_ForceCodepage.idt" RESULT_VARIABLE failed)
foreach(query IN LISTS queries)
  if(NOT failed)
    execute_process(COMMAND msibuild "${msi}" -q "${query}" RESULT_VARIABLE failed)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "msibuild could not put the Russian texts into ${msi}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
