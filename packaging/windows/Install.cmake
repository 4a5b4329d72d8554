# What `cmake --install` puts in the installation folder on Windows, from which
# both installers are made (windows/Package.cmake):
#   bin/rm9.exe        the program, with its icon and version information
#   bin/*.dll          the DLLs it loads (Qt, QCustomPlot, the MinGW run time),
#                      found by CMake in the toolchain's bin from the imports
#   bin/qt.conf        tells Qt that its prefix is the installation folder
#   bin/licenses/      the licence notices of all of it (licenses/Licenses.cmake)
#   plugins/<kind>/    the Qt plug-ins loaded at run time, with their DLLs
#   translations/      Qt's Russian catalogues
# Included by packaging/CMakeLists.txt in place of the desktop files.

set(RM9_WINDOWS_ICON_SIZES 16 24 32 48 64 128 256)

# The icon: rm9-render-icon is a Windows program here. It runs under Wine
# (the build's emulator, cmake/WineTests.cmake), so the icon is drawn by the
# same renderer as on Linux and written straight into one .ico file.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  include(${PROJECT_SOURCE_DIR}/cmake/WineTests.cmake)
endif()
add_executable(rm9-render-icon RenderIcon.cpp)
target_link_libraries(rm9-render-icon PRIVATE Qt6::Gui Qt6::Svg)
set(RM9_ICO ${CMAKE_CURRENT_BINARY_DIR}/rm9.ico)
add_custom_command(
  OUTPUT ${RM9_ICO}
  COMMAND rm9-render-icon --ico ${RM9_ICO} ${RM9_ICON_SVG} ${CMAKE_CURRENT_BINARY_DIR}/icons ${RM9_WINDOWS_ICON_SIZES}
  DEPENDS rm9-render-icon ${RM9_ICON_SVG}
  COMMENT "Drawing the program icon rm9.ico"
  VERBATIM)
add_custom_target(rm9_windows_icon DEPENDS ${RM9_ICO})

# The icon and the version information go into rm9.exe (windres).
set(RM9_VERSION_PATCH 0)
if(PROJECT_VERSION_PATCH)
  set(RM9_VERSION_PATCH ${PROJECT_VERSION_PATCH})
endif()
string(SUBSTRING "${RM9_RELEASE_DATE}" 0 4 RM9_RELEASE_YEAR)
configure_file(windows/rm9.rc.in ${CMAKE_CURRENT_BINARY_DIR}/rm9.rc @ONLY)
target_sources(rm9 PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/rm9.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/rm9.rc TARGET_DIRECTORY rm9
                            PROPERTIES OBJECT_DEPENDS ${RM9_ICO})
add_dependencies(rm9 rm9_windows_icon)

# The program and every DLL it or a plug-in imports that lives in the
# toolchain's bin; Windows' own DLLs stay out. The Qt of the toolchain is in
# <prefix>/lib/cmake/Qt6, its DLLs in <prefix>/bin.
get_filename_component(RM9_TOOLCHAIN_BIN "${Qt6_DIR}/../../../bin" ABSOLUTE)
install(TARGETS rm9 RUNTIME_DEPENDENCY_SET rm9_runtime RUNTIME DESTINATION bin)
set(plugins
  platforms Qt6::QWindowsIntegrationPlugin
  styles Qt6::QWindowsVistaStylePlugin
  imageformats Qt6::QSvgPlugin
  imageformats Qt6::QICOPlugin
  imageformats Qt6::QJpegPlugin
  imageformats Qt6::QGifPlugin
  iconengines Qt6::QSvgIconPlugin)
while(plugins)
  list(POP_FRONT plugins kind plugin)
  if(TARGET ${plugin})
    install(IMPORTED_RUNTIME_ARTIFACTS ${plugin} RUNTIME_DEPENDENCY_SET rm9_runtime
            LIBRARY DESTINATION plugins/${kind})
  elseif(NOT kind STREQUAL "imageformats" OR plugin STREQUAL "Qt6::QSvgPlugin")
    message(FATAL_ERROR "The Qt plug-in ${plugin} is missing from ${RM9_TOOLCHAIN_BIN}/..")
  endif()
endwhile()
# Wine's own DLLs stand in for Windows' system32 when the names are resolved
# here: found there, they are left out like the real system32's.
set(wine_system_dirs)
foreach(dir /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows)
  if(IS_DIRECTORY ${dir})
    list(APPEND wine_system_dirs ${dir})
  endif()
endforeach()
# CMake reads the imports with the MinGW objdump (not the build machine's
# ELF tools, which it would pick by itself on Linux).
install(CODE "
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")")
# CMake 3.25 lowercases the imported names (qt6core.dll) and, on this
# case-sensitive file system, then finds no Qt6Core.dll: the names are also
# resolved through a folder of lowercase links to the toolchain's DLLs.
# Installing follows such a link to the real file; the link installed beside
# it is removed below.
set(RM9_DLL_LINKS ${CMAKE_CURRENT_BINARY_DIR}/dll-names)
file(REMOVE_RECURSE ${RM9_DLL_LINKS})
file(MAKE_DIRECTORY ${RM9_DLL_LINKS})
file(GLOB toolchain_dlls RELATIVE ${RM9_TOOLCHAIN_BIN} ${RM9_TOOLCHAIN_BIN}/*.dll)
foreach(dll ${toolchain_dlls})
  string(TOLOWER ${dll} lower)
  if(NOT lower STREQUAL dll)
    file(CREATE_LINK ${RM9_TOOLCHAIN_BIN}/${dll} ${RM9_DLL_LINKS}/${lower} SYMBOLIC)
  endif()
endforeach()
install(RUNTIME_DEPENDENCY_SET rm9_runtime
  DESTINATION bin
  DIRECTORIES ${RM9_TOOLCHAIN_BIN} ${RM9_DLL_LINKS} ${wine_system_dirs}
  PRE_EXCLUDE_REGEXES "^api-ms-.*" "^ext-ms-.*"
  POST_EXCLUDE_REGEXES ".*[Ss]ystem32/.*" ".*/x86_64-windows/.*")
install(CODE "
  file(GLOB links \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/*.dll\")
  foreach(link \${links})
    if(IS_SYMLINK \"\${link}\")
      file(REMOVE \"\${link}\")
    endif()
  endforeach()")
install(FILES windows/qt.conf DESTINATION bin)

# Qt's own dialogs in Russian: the catalogues that src/app/QtTranslations.cpp
# loads from QLibraryInfo's TranslationsPath (<prefix>/translations). The cross
# Qt has none; Debian's qt6-translations-l10n has the same, platform-free files.
find_path(RM9_QT_TRANSLATIONS qtbase_ru.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT RM9_QT_TRANSLATIONS)
  message(FATAL_ERROR "qtbase_ru.qm not found: apt-get install qt6-translations-l10n")
endif()
install(FILES ${RM9_QT_TRANSLATIONS}/qtbase_ru.qm ${RM9_QT_TRANSLATIONS}/qtserialport_ru.qm DESTINATION translations)

# The DLLs come unstripped from the toolchain: stripped when asked for
# (cmake --install --strip, and CPack, which strips every package).
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
    foreach(dll \${dlls})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"${CMAKE_STRIP} failed on \${dll}\")
      endif()
    endforeach()
  endif()")
