# The Windows installers, made by CPack from the install rules of
# windows/Install.cmake (scripts/package.sh):
#   rm9-<version>-win64.exe   NSIS: Russian pages, Program Files, a Start-menu
#                             entry, an uninstaller and an "Apps & features" entry
#   rm9-<version>-win64.msi   the same files for deployment by group policy,
#                             made by Debian's wixl (windows/Msi.cmake)
# When RM9_SIGN_PFX names a certificate at packaging time, rm9.exe and both
# installers are signed with it (windows/Sign.cmake).
set(CPACK_GENERATOR "NSIS;External")
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME rm9)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "RM-9")
set(CPACK_PACKAGE_CONTACT "RM-9 developers <rm9@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Программа восьмиканального иономера «Ривомер-9»")
set(CPACK_PACKAGE_FILE_NAME rm9-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "RM-9")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "RM-9")
set(CPACK_STRIP_FILES ON)
set(CPACK_MONOLITHIC_INSTALL ON)

# NSIS, with an installer script of our own (windows/NSIS.template.in): CMake's
# has a page per language and a PATH page, and installs 32-bit.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_NSIS_DISPLAY_NAME "Ривомер-9")
set(CPACK_NSIS_PACKAGE_NAME "Ривомер-9")
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS "-INPUTCHARSET UTF8")
set(CPACK_RM9_ICO ${PROJECT_BINARY_DIR}/packaging/rm9.ico)
set(patch 0)
if(PROJECT_VERSION_PATCH)
  set(patch ${PROJECT_VERSION_PATCH})
endif()
string(SUBSTRING "${RM9_RELEASE_DATE}" 0 4 CPACK_RM9_RELEASE_YEAR)
set(CPACK_RM9_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${patch}.0)
set(CPACK_RM9_SIGN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/sign.sh)

# The MSI: CPack stages the same install tree, windows/Msi.cmake writes the
# WiX source for it and runs wixl.
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/Msi.cmake)
set(CPACK_RM9_WXS_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/rm9.wxs.in)
set(CPACK_RM9_WIXL wixl)

# Signing: the staged rm9.exe before packing, the packages after.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/SignStaged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/SignPackages.cmake)
include(CPack)
