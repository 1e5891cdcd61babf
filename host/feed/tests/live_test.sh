#!/usr/bin/env bash
# Starts FlightGear headless with the project's jet (flightgear/start.sh, the
# left engine running), runs the live feed test against it, then the same
# FlightGear through the host: a headless panel fed live, a click on COM up
# coming back from FlightGear on the readout, engine 2 started from the
# starter gauge (power switch on, the starter clicked) with N2 rising and the
# start lamp going out past the cut-out; the flight recorded and replayed.
# FlightGear is stopped by its process id. Arguments: the Wine wrapper, the
# test program, gauge-host, the modules' folder. Without FlightGear
# installed the test is skipped (status 77).
set -u
wine_run=$1 program=$2 gauge_host=$3 dist=$4
root=$(cd "$(dirname "$0")/../../.." && pwd)
if [ ! -x "${FGFS:-/usr/games/fgfs}" ]; then
  echo "FlightGear is not installed (tools/setup.sh installs it): skipped"
  exit 77
fi
# Two ports from this process's id, the HTTP one with no listener.
for try in 0 1 2 3 4 5 6 7; do
  feed=$(( 41000 + ($$ + try) % 4000 * 2 )) http=$(( 41000 + ($$ + try) % 4000 * 2 + 1 ))
  (exec 3<>"/dev/tcp/127.0.0.1/$http") 2>/dev/null || break
done
log=$(mktemp /tmp/fg-live.XXXXXX.log)
pid=$("$root/flightgear/start.sh" --feed "$feed" --http "$http" --running left --log "$log") || exit 1
stop() {
  kill "$pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
}
trap stop EXIT
"$wine_run" "$program" "$feed" "$http"
status=$?
if [ $status -eq 0 ]; then
  bash "$root/host/feed/tests/live_panel.sh" "$wine_run" "$gauge_host" "$dist" "$feed" "$http"
  status=$?
fi
if [ $status -ne 0 ]; then
  echo "--- FlightGear's output ($log), last lines:"
  grep -v '\[WARN\]:navaid' "$log" | tail -n 20
else
  rm -f "$log"
fi
exit $status
