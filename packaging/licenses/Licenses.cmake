# The licence notices of what the program ships, installed with it:
#   Linux    share/doc/rm9/copyright, in Debian's machine-readable format
#   Windows  bin/licenses/ beside rm9.exe: RM-9.txt (the same form), the
#            notices of Qt, QCustomPlot, libxlsxwriter, zlib and the MinGW-w64
#            run time, and the full licence texts they refer to
# The texts come from the libxlsxwriter we build (its License.txt) and from
# Debian's copyright files and common licences on the build machine, the
# packages whose sources the Windows toolchain was built from; a missing one
# stops the configure. Included by packaging/CMakeLists.txt.

get_target_property(RM9_XLSXWRITER_LICENSE rm9::xlsxwriter RM9_LICENSE_FILE)

function(rm9_require_license_file path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "The licence text ${path} is missing: install the Debian package that holds it")
  endif()
endfunction()

# The text of `file` as the continuation lines of a Debian copyright field:
# each line after a space, an empty line as " .".
function(rm9_copyright_text var file)
  rm9_require_license_file("${file}")
  file(READ "${file}" text)
  string(REGEX REPLACE "[ \t\r]+\n" "\n" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  foreach(pass 1 2)
    string(REPLACE "\n \n" "\n .\n" text "${text}")
  endforeach()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

rm9_copyright_text(RM9_XLSXWRITER_LICENSE_TEXT "${RM9_XLSXWRITER_LICENSE}")
set(common_licenses /usr/share/common-licenses)

if(NOT WIN32)
  set(RM9_LINKED_NOTE "Qt 6 (LGPL-3), QCustomPlot (GPL-3+) and zlib (Zlib) are linked from the
 Debian packages this one depends on, whose notices are in
 /usr/share/doc/libqt6core6/copyright, /usr/share/doc/libqcustomplot2.1-qt6/copyright
 and /usr/share/doc/zlib1g/copyright.")
  set(RM9_MPL_NOTE "The full text of the Mozilla Public License 2.0 is in
 ${common_licenses}/MPL-2.0.")
  set(RM9_GPL_NOTE "On Debian systems, the complete text of the GNU General Public License
 version 3 can be found in ${common_licenses}/GPL-3.")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rm9)
  return()
endif()

set(RM9_LINKED_NOTE "Beside rm9.exe: the DLLs of Qt 6 (LGPL-3: Qt.txt, LGPL-3.txt,
 GPL-3.txt) and of QCustomPlot (GPL-3+: QCustomPlot.txt, GPL-3.txt), and
 the MinGW-w64 run time: libgcc_s_seh-1.dll and libstdc++-6.dll (GPL-3+ with
 the GCC Runtime Library Exception: GCC-runtime.txt), libwinpthread-1.dll
 (winpthreads.txt). zlib is linked statically (Zlib: zlib.txt). The files
 named are in this folder.")
set(RM9_MPL_NOTE "The full text of the Mozilla Public License 2.0 is in MPL-2.0.txt.")
set(RM9_GPL_NOTE "The complete text of the GNU General Public License version 3 is in
 GPL-3.txt.")
set(licenses ${CMAKE_CURRENT_BINARY_DIR}/licenses)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${licenses}/RM-9.txt @ONLY)

# Qt's three modules in one file, each under its source package's name.
set(qt_text "")
foreach(module qtbase:libqt6core6 qtserialport:libqt6serialport6 qtsvg:libqt6svg6)
  string(REPLACE ":" ";" module ${module})
  list(GET module 0 name)
  list(GET module 1 package)
  rm9_require_license_file(/usr/share/doc/${package}/copyright)
  file(READ /usr/share/doc/${package}/copyright text)
  string(APPEND qt_text "==== Qt 6 ${name} (Debian's /usr/share/doc/${package}/copyright) ====\n\n${text}\n")
endforeach()
file(WRITE ${licenses}/Qt.txt "${qt_text}")

set(files
  ${licenses}/RM-9.txt RM-9.txt
  ${licenses}/Qt.txt Qt.txt
  /usr/share/doc/libqcustomplot2.1-qt6/copyright QCustomPlot.txt
  ${RM9_XLSXWRITER_LICENSE} libxlsxwriter.txt
  /usr/share/doc/libz-mingw-w64/copyright zlib.txt
  /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright GCC-runtime.txt
  /usr/share/doc/mingw-w64-x86-64-dev/copyright winpthreads.txt
  ${common_licenses}/GPL-3 GPL-3.txt
  ${common_licenses}/LGPL-3 LGPL-3.txt
  ${common_licenses}/MPL-2.0 MPL-2.0.txt)
while(files)
  list(POP_FRONT files source name)
  rm9_require_license_file("${source}")
  install(FILES "${source}" DESTINATION bin/licenses RENAME ${name})
endwhile()
