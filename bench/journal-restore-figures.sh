#!/usr/bin/env bash
# The crash journal's figures for a full-length run, 62.4 M points (8 channels
# x 7.8 M), made with the journal's own writer and read by the real reader:
#   1. recovered points after one flipped bit at byte 100, at the middle and at
#      20 random offsets (expected: every block but the damaged one);
#   2. a restore of that journal killed with SIGKILL at 20 random moments
#      (expected each time: the next start offers exactly one run, with every
#      point), and the times from the start to the question and from "Да" to
#      the channels restored, of five restores that are not killed, and their
#      medians (the page cache holds the journal: it was just written).
# Takes minutes and about 3 GB of memory; not part of the test command.
# Usage: bench/journal-restore-figures.sh [build-folder] (a Release build with
# RM9_BUILD_BENCH=ON; default build/). The machine's load is printed first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
per_channel="${RM9_POINTS_PER_CHANNEL:-7800000}"
cmake --build "$build" --target rm9-journal-damage-figures rm9-journal-killtest -j4 >/dev/null
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "== flipped bits"
"$build/bench/rm9-journal-damage-figures" --points-per-channel "$per_channel" --random 20
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== restores killed at random moments"
"$build/tools/rm9-journal-killtest/rm9-journal-killtest" --restore-kills 20 --timed 5 --points-per-channel "$per_channel"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
