#!/usr/bin/env bash
# Builds the Debian package of RM-9 into dist/ (rm9_<version>_<arch>.deb).
# Install it with: apt-get install ./dist/rm9_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" --package
build="$root/build-package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRM9_BUILD_TESTS=OFF -DRM9_BUILD_BENCH=OFF
cmake --build "$build"
mkdir -p "$root/dist"
(cd "$build" && cpack -B "$root/dist")
rm -rf "$root/dist/_CPack_Packages"
ls -1 "$root"/dist/*.deb
