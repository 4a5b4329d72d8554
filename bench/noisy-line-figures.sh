#!/bin/bash
# A user on a noisy line, with the real program and real boxes: rm9 under Xvfb
# (xcb), COM1 on the simulator's pseudo-terminal sending bad frames (by default
# `--bad-check 1`, every frame bad, at the line rate), connected by clicks
# (xdotool). For SECONDS the user reads each error box for a second and
# presses Enter. Then the user dismisses the box in front, if any, and clicks
# "Откл" at once; the time until the program has closed the port (its file
# descriptor of the terminal is gone) is what it took to reach "Откл". Last the
# user closes the main window with Alt+F4 (openbox is the window manager) and
# the time to the program's exit is measured.
#
#   bench/noisy-line-figures.sh BUILD_DIR [SECONDS] [RUNS] [-- SIM OPTIONS]
#
# Needs Xvfb, xdotool and openbox; BUILD_DIR holds src/app/rm9 and
# tools/rm9-sim/rm9-sim.
set -u
build=$(realpath "$1")
source "$(dirname "$0")/rm9-on-x.sh"
seconds=${2:-60}
runs=${3:-3}
shift $(($# < 3 ? $# : 3))
[ "${1:-}" = "--" ] && shift
simOptions=("$@")
[ ${#simOptions[@]} -eq 0 ] && simOptions=(--bad-check 1)
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; pkill -P $$ 2>/dev/null; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 & xvfb=$!
export DISPLAY=$display
sleep 1
command -v openbox >/dev/null || { echo "needs openbox (apt-get install openbox)" >&2; exit 2; }
openbox >/dev/null 2>&1 &
sleep 1
now_ms() { echo $(($(date +%s%N) / 1000000)); }
holds_terminal() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q -- "-> $2\$"; }

one_run() {
    "$build/tools/rm9-sim/rm9-sim" "${simOptions[@]}" >"$work/sim.out" 2>/dev/null & local sim=$!
    sleep 1
    local device home="$work/run-$1"
    device=$(head -1 "$work/sim.out")
    start_rm9_on_com1 "$home" "$device"
    local pid=$rm9_pid window=$rm9_window
    xdotool mousemove --window "$window" 89 15 click 1             # "Вкл"
    local start boxes=0 box
    start=$(now_ms)
    while (($(now_ms) - start < seconds * 1000)); do
        box=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -1)
        if [ -n "$box" ]; then
            boxes=$((boxes + 1))
            sleep 1                                                # reading it
            xdotool windowactivate --sync "$box" key Return 2>/dev/null
        fi
        sleep 0.05
    done
    box=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -1)
    [ -n "$box" ] && xdotool windowactivate --sync "$box" key Return 2>/dev/null
    local clicked closed
    clicked=$(now_ms)
    while holds_terminal "$pid" "$device" && (($(now_ms) - clicked < 30000)); do
        xdotool mousemove --window "$window" 89 15 click 1         # "Откл", again until it takes
        sleep 0.1
    done
    closed=$(now_ms)
    # Closing: a box may still be up from the last frames before "Откл".
    box=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -1)
    [ -n "$box" ] && xdotool windowactivate --sync "$box" key Return 2>/dev/null
    local asked exited
    asked=$(now_ms)
    xdotool windowactivate --sync "$window" key alt+F4
    wait "$pid"; local status=$?
    exited=$(now_ms)
    kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null
    printf 'run %d: %d boxes in %d s; "Откл" took %d ms after the last box; exit %d %d ms after the close request\n' \
        "$1" "$boxes" "$seconds" $((closed - clicked)) "$status" $((exited - asked))
}

echo "simulator: ${simOptions[*]}; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= runs; ++r)); do one_run "$r"; done
