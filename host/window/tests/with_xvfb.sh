#!/bin/sh
# with_xvfb.sh COMMAND [ARGUMENTS...]
# Runs COMMAND with DISPLAY set to an X server of its own: Xvfb picks a free
# display number itself (-displayfd) and says it once it accepts clients;
# afterwards it is stopped by its process id. No window manager: Wine then
# draws the frames itself and a window lands where it asks to be.
# The exit status is COMMAND's.
set -u
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
stop() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT TERM
tries=0
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ $tries -ge 100 ]; then
    echo "with_xvfb: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY
"$@"
