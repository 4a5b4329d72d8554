#!/bin/bash
# What a system's end does to a recording run of the real program: rm9 under
# Xvfb (xcb), COM1 on the simulator's pseudo-terminal at the line rate, the
# eight channels marked and a run started by clicks (xdotool), then SIGTERM,
# SIGINT or SIGHUP after a few seconds of recording. Prints, for each run, the
# time from the signal to the exit, the exit status, whether ion_c.dsk was
# written after the signal, and what the next start would find in the journal.
#
#   bench/system-end-figures.sh BUILD_DIR [RUNS_PER_SIGNAL] [SECONDS_RECORDING]
#
# BUILD_DIR holds src/app/rm9, tools/rm9-sim/rm9-sim and bench/rm9-journal-info.
# Needs Xvfb and xdotool. The control positions are the main window's fixed ones.
set -u
build=$(realpath "$1")
source "$(dirname "$0")/rm9-on-x.sh"
runs=${2:-3}
seconds=${3:-5}
work=$(mktemp -d)
trap 'kill $xvfb $sim 2>/dev/null; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 & xvfb=$!
"$build/tools/rm9-sim/rm9-sim" >"$work/sim.out" 2>/dev/null & sim=$!
sleep 1
device=$(head -1 "$work/sim.out")
export DISPLAY=$display

one_run() {  # signal name, run number
    local home="$work/$1-$2"
    start_rm9_on_com1 "$home" "$device"
    local pid=$rm9_pid window=$rm9_window
    xdotool mousemove --window "$window" 89 15 click 1             # "Вкл"
    for y in 92 127 160 195 228 263 296 331; do                    # the eight marks
        xdotool mousemove --window "$window" 9 "$y" click 1
    done
    xdotool mousemove --window "$window" 128 64 click 1            # "Старт"
    sleep "$seconds"
    local before after status
    before=$(date +%s%N)
    kill -s "$1" "$pid"
    wait "$pid"; status=$?
    after=$(date +%s%N)
    local dsk=no
    [ -f "$home/start/ion_c.dsk" ] && [ "$(stat -c %Y "$home/start/ion_c.dsk")" -ge $((before / 1000000000)) ] && dsk=yes
    local info
    info=$("$build/bench/rm9-journal-info" "$home"/data/RM-9/rm9/journal/*.rm9j 2>/dev/null | sed 's/^[^ ]* //')
    printf '%s run %d: exit %d after %d ms, ion_c.dsk saved: %s, journal: %s\n' \
        "$1" "$2" "$status" $(((after - before) / 1000000)) "$dsk" "${info:-none}"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for signal in TERM INT HUP; do
    for ((r = 1; r <= runs; ++r)); do one_run "$signal" "$r"; done
done
