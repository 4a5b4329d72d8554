# The Windows tests of a cross build run under Wine: CTest starts each test
# program through ${PROJECT_BINARY_DIR}/wine-run (CMAKE_CROSSCOMPILING_EMULATOR),
# in a Wine prefix of this build folder, headless, with the toolchain's DLLs
# on the program's PATH and a folder of fonts for Qt's offscreen platform.
find_program(RM9_WINE NAMES wine REQUIRED)

set(RM9_WINEPREFIX "${PROJECT_BINARY_DIR}/wineprefix")
# Qt's DLLs, QCustomPlot's and the MinGW run time are in the toolchain's bin.
set(RM9_WINE_DLL_PATH "Z:${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
string(REPLACE "/" "\\" RM9_WINE_DLL_PATH "${RM9_WINE_DLL_PATH}")

# The faces the tests draw with on Linux, in one folder (FreeType reads one).
set(RM9_WINE_FONT_DIR "${PROJECT_BINARY_DIR}/wine-fonts")
file(MAKE_DIRECTORY "${RM9_WINE_FONT_DIR}")
file(GLOB _fonts /usr/share/fonts/truetype/liberation2/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf)
foreach(_font ${_fonts})
  get_filename_component(_name "${_font}" NAME)
  if(NOT EXISTS "${RM9_WINE_FONT_DIR}/${_name}")
    file(CREATE_LINK "${_font}" "${RM9_WINE_FONT_DIR}/${_name}" SYMBOLIC)
  endif()
endforeach()
string(REPLACE "/" "\\" RM9_WINE_FONT_DIR "Z:${RM9_WINE_FONT_DIR}")

configure_file(${PROJECT_SOURCE_DIR}/scripts/windows/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
