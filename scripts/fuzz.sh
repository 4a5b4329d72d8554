#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) in build-fuzz/
# and runs one of them.
#   fuzz.sh --list                       the targets
#   fuzz.sh TARGET SECONDS [OPTIONS...]  runs TARGET for SECONDS (libFuzzer OPTIONS added)
#   fuzz.sh --all SECONDS                runs every target for SECONDS each
# New inputs go to build-fuzz/corpus/TARGET (the seeds in fuzz/corpus/TARGET
# stay as they are); a failing input is kept as build-fuzz/artifacts/TARGET-*.
# Replay one: build-fuzz/fuzz/fuzz_TARGET FILE
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
targets=(frame_decoder graph_file state_file number_rule journal_reader)

usage() { sed -n '2,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 2; }

if [[ "${1:-}" == "--list" ]]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
if [[ "${1:-}" == "--all" ]]; then
  [[ $# -eq 2 ]] || usage
  for t in "${targets[@]}"; do "${BASH_SOURCE[0]}" "$t" "$2"; done
  exit 0
fi
[[ $# -ge 2 && "$2" =~ ^[0-9]+$ ]] || usage
target="$1"
seconds="$2"
shift 2
[[ " ${targets[*]} " == *" $target "* ]] || { echo "unknown target: $target (see --list)" >&2; exit 2; }

"$root/scripts/install-deps.sh" --fuzz
build="$root/build-fuzz"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRM9_FUZZ=ON \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" -t "fuzz_$target"

corpus="$build/corpus/$target"
mkdir -p "$corpus" "$build/artifacts"
# No allocation may be larger than a file could justify; the whole run stays small.
options=(-max_total_time="$seconds" -malloc_limit_mb=64 -rss_limit_mb=1024 -timeout=10
         -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1)
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
echo "fuzzing $target for $seconds s"
"$build/fuzz/fuzz_$target" "${options[@]}" "$@" "$corpus" "$root/fuzz/corpus/$target"
