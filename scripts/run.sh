#!/usr/bin/env bash
# Builds RM-9 and starts it. Without a --port option the instrument simulator
# is started on a pseudo-terminal and COM1 is mapped to it; any options are
# passed to rm9 (for a real instrument: scripts/run.sh --port COM1=/dev/ttyUSB0).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="$root/build-release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRM9_BUILD_TESTS=OFF -DRM9_BUILD_BENCH=OFF
cmake --build "$build" --target rm9 rm9-sim

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display: run this from a desktop session (or set DISPLAY, for example under Xvfb)." >&2
  exit 1
fi

args=("$@")
sim_pid=
if [[ " ${args[*]-} " != *" --port "* && " ${args[*]-} " != *" --port="* ]]; then
  out="$(mktemp)"
  "$build/tools/rm9-sim/rm9-sim" >"$out" 2>&1 &
  sim_pid=$!
  trap 'kill "$sim_pid" 2>/dev/null || true; rm -f "$out"' EXIT
  for _ in $(seq 1 50); do
    grep -q -- '--port COM1=' "$out" && break
    sleep 0.1
  done
  option="$(grep -o -- '--port COM1=[^ ]*' "$out" | head -n1)"
  if [[ -z "$option" ]]; then
    cat "$out" >&2
    echo "The simulator did not start." >&2
    exit 1
  fi
  echo "Simulator running: $option (press \"Вкл\" to connect)"
  args+=(--port "${option#--port }")
fi
"$build/src/app/rm9" "${args[@]}"
