#!/usr/bin/env bash
# Runs test_link_wine_com.exe, the Windows build's serial port through Wine's
# COM1, under Wine with COM1 on a pseudo-terminal of the Linux rm9-sim.
#
#   wine-com-port.sh WINE-RUN TEST-EXE RM9-SIM WORK-DIR [gtest options]
#
# COM1 is mapped (HKLM\Software\Wine\Ports) to a fixed name, WORK-DIR/com1,
# which each simulator started for the test points at its own pseudo-terminal;
# Wine reads the mapping when its wineserver starts. The Wine prefix is the
# test's own (WORK-DIR/wineprefix), so that restarting its wineserver touches
# no other test. The program asks for the Linux side's steps through files in
# WORK-DIR/exchange ("request-X", answered by "done-X"):
#   start   a new simulator on WORK-DIR/com1 (the former one stops), holding
#           its frames: counting values 0.., RM9_WINE_COM_FRAMES of them
#   send    the simulator sends them at 9600 baud
#   stty    the line settings of the port end (stty -a), while the program holds it
#   hangup  the simulator stops: the pseudo-terminal goes away
#   cpu     processor time so far, in clock ticks:
#           "name=PROGRAM program=T wineserver=T hz=N"
# An empty RM9-SIM skips the test (exit 77).
set -euo pipefail
wine_run="$1" exe="$2" sim="$3" work="$4"
shift 4
if [[ -z "$sim" ]]; then
  echo "skipped: no Linux rm9-sim to feed Wine's COM1: configure with -DRM9_HOST_SIM=<linux build>/tools/rm9-sim/rm9-sim"
  exit 77
fi
if [[ ! -x "$sim" ]]; then
  echo "RM9_HOST_SIM=$sim is no program" >&2
  exit 1
fi
frames="${RM9_WINE_COM_FRAMES:-200}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
exchange="$work/exchange"
link="$work/com1"
rm -rf "$exchange"
mkdir -p "$exchange"
export RM9_WINEPREFIX="$work/wineprefix"
export WINEPREFIX="$RM9_WINEPREFIX" WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}"
# An ASan build's simulator keeps to its own report on exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

sim_pid=""
stop_sim() {
  if [[ -n "$sim_pid" ]]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
start_sim() {
  stop_sim
  rm -f "$work/sim.out"
  "$sim" --link "$link" --counting --count "$frames" --hold --linger --baud 9600 \
    >"$work/sim.out" 2>>"$work/sim.log" &
  sim_pid=$!
  for _ in $(seq 100); do
    [[ -s "$work/sim.out" ]] && return 0
    sleep 0.05
  done
  echo "rm9-sim did not start (see $work/sim.log)" >&2
  return 1
}
finish() {
  stop_sim
  wineserver -k 2>/dev/null || true
}
trap finish EXIT

# The simulator's name exists before Wine maps COM1 to it.
start_sim
"$wine_run" reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$link" /f >/dev/null
wineserver -k 2>/dev/null || true
wineserver -w
# The wineserver holds the pseudo-terminal and gets its hangup (SIGHUP, on
# which it lists its objects): its output goes to a log.
wineserver -f -p5 2>"$work/wineserver.log" &
server_pid=$!

RM9_WINE_COM_PORT=COM1 RM9_WINE_COM_EXCHANGE="Z:${exchange//\//\\}" RM9_WINE_COM_FRAMES="$frames" \
  "$wine_run" "$exe" "$@" &
test_pid=$!

ticks() {  # user + system time of process $1
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || { echo 0; return; }
  stat="${stat##*) }"  # past the command name
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}
answer() {  # answer NAME [TEXT]
  printf '%s' "${2:-}" >"$exchange/done-$1.new"
  mv "$exchange/done-$1.new" "$exchange/done-$1"
}
while kill -0 "$test_pid" 2>/dev/null; do
  for request in "$exchange"/request-*; do
    [[ -e "$request" ]] || continue
    what="${request##*/request-}"
    rm -f "$request"
    case "$what" in
      start) start_sim && answer start ;;
      send) kill -USR1 "$sim_pid" && answer send ;;
      stty) answer stty "$(stty -F "$link" -a 2>&1)" ;;
      hangup) stop_sim; answer hangup ;;
      cpu) answer cpu "name=$(cat "/proc/$test_pid/comm" 2>/dev/null) program=$(ticks "$test_pid") wineserver=$(ticks "$server_pid") hz=$(getconf CLK_TCK)" ;;
      *) echo "unknown request $what" >&2 ;;
    esac
  done
  sleep 0.02
done
set +e
wait "$test_pid"
status=$?
set -e
exit "$status"
