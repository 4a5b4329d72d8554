#!/usr/bin/env bash
# Prints figures of the Windows build's serial port under Wine: the frames of
# a minute at 9600 baud (3740 frames of 14 bytes, 11 bits a byte) sent by the
# Linux rm9-sim on Wine's COM1, how many arrived and in order, and the
# processor time of the Windows program and of its wineserver meanwhile.
#
#   bench/wine-com-figures.sh WINDOWS-BUILD LINUX-RM9-SIM
#
# WINDOWS-BUILD is a configured cross build (docs/windows.md); its
# wine_com_figures.exe runs through tests/link/wine-com-port.sh, as the
# serial-port test does. About 75 s.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$1" && pwd)"
sim="$2"
cmake --build "$build" --target wine_com_figures >/dev/null
RM9_WINE_COM_FRAMES="${RM9_WINE_COM_FRAMES:-3740}" bash "$root/tests/link/wine-com-port.sh" \
  "$build/wine-run" "$build/tests/link/wine_com_figures.exe" "$sim" "$build/tests/link/wine-com-figures"
