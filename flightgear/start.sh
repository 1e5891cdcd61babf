#!/usr/bin/env bash
# Starts FlightGear headless with the panel's twin jet and its feed, prints
# one process id and returns. `kill PID` stops FlightGear, its X server and
# its D-Bus session (each by its own id) and then that process ends.
#
#   flightgear/start.sh [options] [-- more fgfs options]
#     --feed PORT       the panel feed goes to 127.0.0.1:PORT over UDP (5500)
#     --rate HZ         datagrams per second (10)
#     --http PORT       FlightGear's HTTP server, for property changes back:
#                       POST /json/PATH with {"value": V} to 127.0.0.1:PORT
#                       (5501)
#     --fps HZ          frames per second at most (30): FlightGear's frame
#                       drives its outputs, and unlimited it takes 3 cores
#     --airport ID      where the jet stands (PHNL); scenery: PHNL, BIKF
#     --running WHICH   none, left or both engines running at the start (none;
#                       then the fuel is shut off and the parking brake set)
#     --log FILE        FlightGear's output (a new file in /tmp)
#     --foreground      stay in the foreground; Ctrl-C stops everything
#
# Installing the protocol files into FlightGear's data folder needs root the
# first time (FlightGear reads protocols from nowhere else).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
FGFS=${FGFS:-/usr/games/fgfs}
FG_ROOT=${FG_ROOT:-/usr/share/games/flightgear}

feed_port=5500 rate=10 http_port=5501 fps=30 airport=PHNL running=none log="" foreground=0
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --feed) feed_port=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --http) http_port=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    --airport) airport=$2; shift 2 ;;
    --running) running=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    --foreground) foreground=1; shift ;;
    --) shift; extra=("$@"); break ;;
    *) echo "start.sh: unknown option $1 (see the head of $0)" >&2; exit 2 ;;
  esac
done
case $running in none|left|both) ;; *) echo "start.sh: --running takes none, left or both" >&2; exit 2 ;; esac
for tool in "$FGFS" Xvfb dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "start.sh: $tool is missing; run tools/setup.sh" >&2; exit 1; }
done

for protocol in "$HERE"/Protocol/*.xml; do
  target=$FG_ROOT/Protocol/$(basename "$protocol")
  if ! cmp -s "$protocol" "$target"; then
    cp "$protocol" "$target" 2>/dev/null || {
      echo "start.sh: cannot write $target; run once as root to install the protocols" >&2; exit 1; }
  fi
done

run_dir=$(mktemp -d /tmp/fg-panel.XXXXXX)
[ -n "$log" ] || log=$run_dir/fgfs.log

# A display number nobody holds: neither a lock file nor a socket.
display=""
for n in $(seq 90 250); do
  if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "start.sh: no free X display between :90 and :250" >&2; exit 1; }

fgfs_options=(
  --fg-root="$FG_ROOT" --fg-aircraft="$HERE/Aircraft" --aircraft=twinjet
  --airport="$airport" --timeofday=noon
  --generic=socket,out,"$rate",127.0.0.1,"$feed_port",udp,gaugefeed
  # The HTTP server binds the address given; the telnet property server
  # would listen on every interface, whatever address it is given.
  --httpd=127.0.0.1:"$http_port" --max-fps="$fps"
  # Without a GPU FlightGear only gets past its first frame with the 3D
  # scene off: terrain, models, the aircraft and clouds are not drawn.
  --geometry=320x240
  --prop:/sim/rendering/draw-mask/terrain=false
  --prop:/sim/rendering/draw-mask/models=false
  --prop:/sim/rendering/draw-mask/aircraft=false
  --prop:/sim/rendering/draw-mask/clouds=false
  --prop:/sim/rendering/shaders/quality-level=0
  --prop:/sim/rendering/shadows/enabled=false
  --prop:/sim/rendering/particles=false
  --disable-clouds --disable-clouds3d --fog-disable
  --disable-random-objects --disable-random-vegetation --disable-random-buildings
  --disable-ai-traffic --prop:/sim/ai/enabled=false
  --disable-panel --disable-hud --disable-sound --disable-splash-screen
  --disable-terrasync --disable-real-weather-fetch --disable-fgcom
  --disable-save-on-exit
)
case $running in
  left) fgfs_options+=('--prop:/engines/engine[0]/running=true' '--prop:/controls/engines/engine[0]/cutoff=false') ;;
  both) fgfs_options+=('--prop:/engines/engine[0]/running=true' '--prop:/controls/engines/engine[0]/cutoff=false'
                       '--prop:/engines/engine[1]/running=true' '--prop:/controls/engines/engine[1]/cutoff=false') ;;
esac
fgfs_options+=("${extra[@]}")

supervise() {
  local xvfb="" bus="" fgfs=""
  stop() {
    trap - TERM INT
    for pid in $fgfs $bus $xvfb; do kill "$pid" 2>/dev/null || true; done
    for pid in $fgfs $bus $xvfb; do wait "$pid" 2>/dev/null || true; done
    rm -f "$run_dir/bus"
    rmdir "$run_dir" 2>/dev/null || true
    exit 0
  }
  trap stop TERM INT
  Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp &
  xvfb=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$run_dir/bus" &
  bus=$!
  for _ in $(seq 100); do [ -S "$run_dir/bus" ] && break; sleep 0.05; done
  DISPLAY=":$display" DBUS_SESSION_BUS_ADDRESS="unix:path=$run_dir/bus" \
    "$FGFS" "${fgfs_options[@]}" &
  fgfs=$!
  wait "$fgfs" || true
  fgfs=""
  stop
}

if [ $foreground = 1 ]; then
  echo "start.sh: FlightGear on display :$display, feed to udp 127.0.0.1:$feed_port, HTTP server 127.0.0.1:$http_port" >&2
  supervise
fi
supervise </dev/null >"$log" 2>&1 &
echo $!
