#!/bin/bash
# rm9-loadmeter under a real X server: a private Xvfb on DISPLAY (default :71),
# the real window on the xcb platform, the program and the X server pinned to
# the same two cores (CORES, default 13,14), and the X server's CPU measured
# over the same interval as the program's (--x-server). The machine's load is
# printed before and after.
#
#   bench/loadmeter-x-figures.sh BUILD_DIR [-- LOADMETER OPTIONS]
#   e.g. DISPLAY_NUMBER=:72 CORES=11,12 bench/loadmeter-x-figures.sh build -- --frames 0 --repeat 5
#
# Needs Xvfb; BUILD_DIR holds bench/rm9-loadmeter (and the simulator it names).
set -u
build=$(realpath "$1")
shift
[ "${1:-}" = "--" ] && shift
display=${DISPLAY_NUMBER:-:71}
cores=${CORES:-13,14}
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)" >&2; exit 2; }
taskset -c "$cores" Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done
kill -0 $xvfb 2>/dev/null || { echo "Xvfb $display did not start (display in use?)" >&2; exit 2; }
echo "Xvfb $display (pid $xvfb), cores $cores; load: $(uptime)"
taskset -c "$cores" env QT_QPA_PLATFORM=xcb DISPLAY="$display" "$build/bench/rm9-loadmeter" --x-server $xvfb "$@"
status=$?
echo "load after: $(uptime)"
exit $status
