#!/usr/bin/env bash
# Builds the packages of RM-9 into dist/:
#   rm9_<version>_<arch>.deb    Debian; install it with: apt-get install ./dist/rm9_*.deb
#   rm9-<version>-win64.exe     the Windows installer (NSIS; silent: /S)
#   rm9-<version>-win64.msi     the same for group policy (msiexec /i ... /qn)
# The Windows ones are cross-built with the toolchain of
# scripts/windows/toolchain.sh (built once, then cached). They are signed
# when RM9_SIGN_PFX names a .pfx certificate, with its password in the file
# RM9_SIGN_PASSWORD_FILE or in RM9_SIGN_PASSWORD, and optionally a time stamp
# from RM9_SIGN_TIMESTAMP_URL (packaging/windows/sign.sh).
#   package.sh [--no-windows]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
windows=1
for option in "$@"; do
  case "$option" in
    --no-windows) windows=0 ;;
    *) echo "unknown option: $option" >&2; exit 2 ;;
  esac
done
if ((windows)); then
  "$root/scripts/install-deps.sh" --package --windows
else
  "$root/scripts/install-deps.sh" --package
fi
mkdir -p "$root/dist"

build="$root/build-package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRM9_BUILD_TESTS=OFF -DRM9_BUILD_BENCH=OFF
cmake --build "$build"
(cd "$build" && cpack -B "$root/dist")

if ((windows)); then
  prefix="$("$root/scripts/windows/toolchain.sh" | tail -n 1)"
  xlsxwriter="$("$root/scripts/xlsxwriter.sh" windows | tail -n 1)"  # static: no DLL to ship
  build="$root/build-package-windows"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRM9_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix;$xlsxwriter" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake"
  cmake --build "$build"
  (cd "$build" && cpack -B "$root/dist")
  # CPack's External generator also leaves its description of the package.
  rm -f "$root"/dist/rm9-*-win64.json
fi
rm -rf "$root/dist/_CPack_Packages"
ls -1 "$root"/dist/*.deb
if ((windows)); then
  ls -1 "$root"/dist/rm9-*-win64.exe "$root"/dist/rm9-*-win64.msi
fi
