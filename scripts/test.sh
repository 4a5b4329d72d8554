#!/usr/bin/env bash
# Builds RM-9 with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test headless; then builds it for Windows and runs every Windows test
# under Wine, and tries the installers (scripts/windows/test.sh; RM9_WINDOWS=0
# skips it); then runs every fuzz target for a short time (about 20 s each;
# RM9_FUZZ_SECONDS sets it, 0 skips them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" --tests --fuzz
build="$root/build-asan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRM9_SANITIZE=ON -DRM9_BUILD_BENCH=ON
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j2

if [[ "${RM9_WINDOWS:-1}" != 0 ]]; then
  # The Linux simulator feeds the Windows build's serial port through Wine.
  RM9_HOST_SIM="$build/tools/rm9-sim/rm9-sim" "$root/scripts/windows/test.sh"
fi

seconds="${RM9_FUZZ_SECONDS:-20}"
if [[ "$seconds" != 0 ]]; then
  "$root/scripts/fuzz.sh" --all "$seconds"
fi
