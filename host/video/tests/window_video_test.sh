#!/bin/sh
# window_video_test.sh GAUGE_HOST DIST OUT
# The panel window recording itself: opened on the display DISPLAY names
# (with_xvfb.sh --wine gives one, and a Wine prefix and server), its power
# switch and starter clicked by xdotool, closed; then the video holds a
# frame per update the window ran, a sound stream as long, and the log the
# start that was done in it.
set -u
gauge_host=$1 dist=$2 out=$3
. "$(dirname "$0")/../../tests/cases.sh"
start_cases "$out"
probe() { ffprobe -v error "$@" 2>&1; }

wine "$gauge_host" panel --dist "$dist" --video "$out/window.mp4" > "$out/window.txt" 2>&1 &
window=$!
opened() { grep -q 'client area at' "$out/window.txt"; }
if ! wait_for 30 opened; then
  cat "$out/window.txt"
  kill "$window" 2>/dev/null
  wait "$window" 2>/dev/null
  echo "FAIL: the window did not open"
  exit 1
fi
set -- $(sed -n 's/.*client area at \([0-9]*\),\([0-9]*\) size.*/\1 \2/p' "$out/window.txt")
left=$1 top=$2
# The project's panel: the power switch's middle at (340, 166), the
# starter's at (340, 72).
xdotool mousemove $((left + 340)) $((top + 166)) click 1
sleep 0.3
xdotool mousemove $((left + 340)) $((top + 72)) click 1
sleep 2
xdotool key alt+F4
if ! wait_for 30 gone "$window"; then
  fail "the window did not close"
  kill "$window" 2>/dev/null
fi
wait "$window"
status=$?
tr -d '\r' < "$out/window.txt" > "$out/said.txt"
[ "$status" = 0 ] || fail "the window ended with $status: $(cat "$out/said.txt")"
grep -q "the gauges' sound goes into the video" "$out/said.txt" || fail "the window did not say where its sound goes"
lines=$(wc -l < "$out/window.mp4.log")
grep -q "^video: $lines frames, .* in $out/window.mp4, its log in $out/window.mp4.log\$" "$out/said.txt" ||
  fail "the video's line: $(tail -1 "$out/said.txt")"
[ "$lines" -gt 10 ] || fail "a window open for seconds recorded $lines frames"
frames=$(probe -select_streams v -show_entries stream=nb_frames -of csv=p=0 "$out/window.mp4")
[ "$frames" = "$lines" ] || fail "the window's video holds $frames frames beside $lines log lines"
video_s=$(probe -select_streams v -show_entries stream=duration -of csv=p=0 "$out/window.mp4")
audio_s=$(probe -select_streams a -show_entries stream=duration -of csv=p=0 "$out/window.mp4")
awk -v a="$video_s" -v b="$audio_s" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 1 / 18 + 1e-6) }' ||
  fail "sound stream of $audio_s s beside a video stream of $video_s s"
awk '{ if ($2 != NR || $4 != NR - 1) exit 1 }' "$out/window.mp4.log" || fail "the log's frames and updates do not count up"
grep -q ' sounds +CLICK +SPOOL named start2_light=1 startvolts2_on=1 ' "$out/window.mp4.log" ||
  fail "the start done in the window is not in its log"

[ $failures -eq 0 ] && echo "window video: all cases passed" && exit 0
echo "$failures failed"
exit 1
