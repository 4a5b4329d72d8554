#!/usr/bin/env bash
# Runs the Windows rm9-sim.exe under Wine, sending on COM1, which Wine maps to
# a Linux pseudo-terminal whose other end this script reads:
#
#   wine-sim-com.sh WINE-RUN RM9-SIM-EXE WORK-DIR
#
# While rm9-sim.exe holds the port (--hold: it waits for a line on standard
# input) the port end must show its line settings: 9600 baud, 8N2, no flow
# control. Then the bytes read must be, unchanged, what rm9-sim.exe writes
# into a file for the same counting stream. The Wine prefix is the test's own
# (WORK-DIR/wineprefix).
set -euo pipefail
wine_run="$1" sim="$2" work="$3"
frames=64
mkdir -p "$work"
work="$(cd "$work" && pwd)"
link="$work/com1"
export RM9_WINEPREFIX="$work/wineprefix"
export WINEPREFIX="$RM9_WINEPREFIX" WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}"
rm -f "$work/received.bin" "$work/expected.bin" "$work/pty.out" "$work/start"

pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
}
trap finish EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The pseudo-terminal (perl is part of every Debian system): the port end's
# path goes on standard output and to the fixed name; what the port end
# writes, up to WANT bytes or a minute, into OUT.
perl -e '
  use strict; use Fcntl;
  my ($link, $want, $out) = @ARGV;
  sysopen(my $m, "/dev/ptmx", O_RDWR | O_NOCTTY) or die "ptmx: $!";
  my $unlock = pack("i", 0);
  ioctl($m, 0x40045431, $unlock) or die "unlockpt: $!";        # TIOCSPTLCK
  my $n = pack("i", 0);
  ioctl($m, 0x80045430, $n) or die "ptsname: $!";              # TIOCGPTN
  my $port = "/dev/pts/" . unpack("i", $n);
  unlink $link;
  symlink($port, $link) or die "symlink: $!";
  $| = 1;
  print "$port\n";
  my ($got, $deadline) = ("", time + 60);
  while (length($got) < $want && time < $deadline) {
    my $rin = "";
    vec($rin, fileno($m), 1) = 1;
    next unless select(my $rout = $rin, undef, undef, 0.2);
    my $r = sysread($m, my $buf, 4096);
    if (!$r) { select(undef, undef, undef, 0.05); next; }    # no port end open yet
    $got .= $buf;
  }
  open(my $f, ">:raw", $out) or die "$out: $!";
  print $f $got;
' "$link" $((frames * 14)) "$work/received.bin" >"$work/pty.out" &
pids+=($!)
reader=$!
for _ in $(seq 100); do [[ -s "$work/pty.out" ]] && break; sleep 0.05; done
[[ -s "$work/pty.out" ]] || fail "no pseudo-terminal"
# The port end starts raw, as a serial device's driver leaves it.
stty -F "$link" raw -echo

"$wine_run" reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$link" /f >/dev/null
wineserver -k 2>/dev/null || true
wineserver -w
# It gets the pseudo-terminal's hangup at the end and then lists its objects.
wineserver -f -p5 2>"$work/wineserver.log" &
pids+=($!)

mkfifo "$work/start"
"$wine_run" "$sim" --device COM1 --counting --count "$frames" --baud 9600 --hold \
  <"$work/start" 2>"$work/sim.log" &
sim_pid=$!
pids+=($sim_pid)
exec 7>"$work/start"

settings=""
for _ in $(seq 200); do
  settings="$(stty -F "$link" -a 2>/dev/null || true)"
  [[ "$settings" == *" cstopb"* ]] && break
  sleep 0.1
done
words=" $(tr ';\n' '  ' <<<"$settings") "
for want in "speed 9600 baud" " cs8 " " cstopb " " -parenb " " -crtscts " " -ixon "; do
  [[ "$words" == *"$want"* ]] || fail "the port end shows no \"$want\" while rm9-sim.exe holds it: $settings"
done

echo go >&7
wait "$sim_pid" || fail "rm9-sim.exe failed: $(cat "$work/sim.log")"
wait "$reader" || true
"$wine_run" "$sim" --counting --count "$frames" --fast --output "Z:${work//\//\\}\\expected.bin" 2>/dev/null
[[ -s "$work/expected.bin" ]] || fail "rm9-sim.exe wrote no file"
cmp "$work/expected.bin" "$work/received.bin" ||
  fail "the bytes from COM1 ($(stat -c %s "$work/received.bin")) differ from the stream's ($(stat -c %s "$work/expected.bin"))"
echo "rm9-sim.exe on COM1: 9600 8N2 on the line, $frames frames ($(stat -c %s "$work/received.bin") bytes) as written into a file"
