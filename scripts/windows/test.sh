#!/usr/bin/env bash
# Builds RM-9 for 64-bit Windows (MinGW-w64, in build-windows/) and runs every
# Windows test program under Wine through CTest, headless, in a Wine prefix of
# the build folder; then builds the installers and tries them under Wine.
# The cross toolchain is built first when it is not in the cache yet
# (scripts/windows/toolchain.sh: about 25 minutes on 2 cores, once).
# RM9_HOST_SIM names a Linux rm9-sim for the serial-port test through Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/install-deps.sh" --windows
started=$SECONDS
prefix="$("$root/scripts/windows/toolchain.sh" | tail -n 1)"
echo "Windows toolchain ready in $((SECONDS - started)) s: $prefix"
# libxlsxwriter for the XLSX export, static, cached beside it.
xlsxwriter="$("$root/scripts/xlsxwriter.sh" windows | tail -n 1)"
build="$root/build-windows"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix;$xlsxwriter" -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
  -DRM9_HOST_SIM="${RM9_HOST_SIM:-}"
started=$SECONDS
cmake --build "$build" -j"$(nproc)"
echo "Windows build done in $((SECONDS - started)) s"
# The full-disk tests need a small volume, which Windows makes only for an
# administrator: as root, a 64 KiB tmpfs is Wine's small disk (Z:\...).
if [[ $(id -u) -eq 0 && -z "${RM9_TEST_SMALL_DISK:-}" ]]; then
  small="$(mktemp -d)"
  if mount -t tmpfs -o size=64k rm9-small-disk "$small" 2>/dev/null; then
    trap 'umount "$small" && rmdir "$small"' EXIT
    export RM9_TEST_SMALL_DISK="Z:${small//\//\\}"
  else
    rmdir "$small"
  fi
fi
cd "$build"
ctest --output-on-failure -j"$(nproc)"
