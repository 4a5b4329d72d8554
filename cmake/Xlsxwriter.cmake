# libxlsxwriter for the XLSX export: our static build of Debian's source with
# the locale-free, exact number printer (scripts/xlsxwriter.sh, cached in
# ~/.cache/rm9/xlsxwriter-<system>-<hash>), never Debian's libxlsxwriter-dev,
# whose "%.16G" numbers do not read back exactly. RM9_XLSXWRITER_PREFIX names
# a build; else a prefix in CMAKE_PREFIX_PATH that holds one is taken, else the
# script is run (it reuses its cache) and its folder taken.
# Defines the imported target rm9::xlsxwriter (its property RM9_LICENSE_FILE
# names the library's License.txt).
if(TARGET rm9::xlsxwriter)
  return()
endif()
if(WIN32)
  set(_rm9_lxw_system windows)
else()
  set(_rm9_lxw_system linux)
endif()
set(_rm9_lxw_prefix "${RM9_XLSXWRITER_PREFIX}")
# A build made before our patch (scripts/xlsxwriter-rm9.patch) lacks
# worksheet_pack_rows(): such a prefix is passed over.
if(NOT _rm9_lxw_prefix)
  foreach(p ${CMAKE_PREFIX_PATH})
    if(EXISTS "${p}/.complete" AND EXISTS "${p}/lib/libxlsxwriter.a" AND EXISTS "${p}/include/xlsxwriter.h")
      file(STRINGS "${p}/include/xlsxwriter/worksheet.h" _rm9_lxw_patched REGEX "worksheet_pack_rows")
      if(_rm9_lxw_patched)
        set(_rm9_lxw_prefix "${p}")
        break()
      endif()
    endif()
  endforeach()
endif()
# A changed script or patch makes a new build (another cache folder): the
# build folders configure again to take it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/scripts/xlsxwriter.sh" "${PROJECT_SOURCE_DIR}/scripts/xlsxwriter-rm9.patch")
if(NOT _rm9_lxw_prefix)
  message(STATUS "libxlsxwriter from scripts/xlsxwriter.sh ${_rm9_lxw_system} (built once, then cached)")
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/xlsxwriter.sh" ${_rm9_lxw_system}
                  OUTPUT_VARIABLE _rm9_lxw_out RESULT_VARIABLE _rm9_lxw_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rm9_lxw_rc EQUAL 0)
    message(FATAL_ERROR "scripts/xlsxwriter.sh ${_rm9_lxw_system} failed")
  endif()
  string(REGEX REPLACE ".*\n" "" _rm9_lxw_prefix "${_rm9_lxw_out}")
endif()
if(NOT EXISTS "${_rm9_lxw_prefix}/lib/libxlsxwriter.a")
  message(FATAL_ERROR "no libxlsxwriter.a in ${_rm9_lxw_prefix}")
endif()
message(STATUS "libxlsxwriter: ${_rm9_lxw_prefix}")

add_library(rm9::xlsxwriter STATIC IMPORTED GLOBAL)
set_target_properties(rm9::xlsxwriter PROPERTIES
  IMPORTED_LOCATION "${_rm9_lxw_prefix}/lib/libxlsxwriter.a"
  INTERFACE_INCLUDE_DIRECTORIES "${_rm9_lxw_prefix}/include")
# The library's licence text (with its bundled parts'), which the packages
# ship (packaging/Licenses.cmake).
if(NOT EXISTS "${_rm9_lxw_prefix}/License.txt")
  message(FATAL_ERROR "no License.txt in ${_rm9_lxw_prefix}")
endif()
set_property(TARGET rm9::xlsxwriter PROPERTY RM9_LICENSE_FILE "${_rm9_lxw_prefix}/License.txt")
# Threads: our build deflates the sheets on several (scripts/xlsxwriter.sh).
find_package(Threads REQUIRED)
if(WIN32)
  # zlib linked in statically: rm9.exe needs no zlib DLL.
  find_library(RM9_ZLIB_STATIC NAMES libz.a REQUIRED)
  set_property(TARGET rm9::xlsxwriter PROPERTY INTERFACE_LINK_LIBRARIES "${RM9_ZLIB_STATIC}" Threads::Threads)
else()
  find_package(ZLIB REQUIRED)
  set_property(TARGET rm9::xlsxwriter PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB Threads::Threads)
endif()
