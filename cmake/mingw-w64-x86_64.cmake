# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 GCC (the POSIX
# thread model, which std::thread and Qt need).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=<toolchain prefix> -DQT_HOST_PATH=/usr ...
# scripts/windows/toolchain.sh builds that prefix (Qt, QCustomPlot, GoogleTest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RM9_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RM9_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RM9_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RM9_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${RM9_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump of the target")
set(CMAKE_STRIP ${RM9_MINGW_TRIPLE}-strip CACHE FILEPATH "strip of the target")

# Libraries and packages come from the target's folders and the prefixes
# named in CMAKE_PREFIX_PATH, never from the build machine's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${RM9_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# A prefix in CMAKE_PREFIX_PATH is searched as it is, not under the root.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
