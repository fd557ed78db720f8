#!/bin/bash
# Needs xvfb, xdotool and imagemagick (apt-get install xdotool imagemagick). Run:
#   xvfb-run -a -s "-screen 0 800x520x24" docs/make-screenshots.sh docs
# Remakes docs/window-success.png and docs/window-failure.png from the demo (scripts/run):
# the demo window after a successful job, then after a failed one (COM 2 has no
# device), with its error box beside it.
set -u
out=$(realpath "${1:-docs}")  # before the cd below
cd "$(dirname "$0")/.."
rm -f demo/setting.ini
CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-build} ./scripts/run > "$out/.run.log" 2>&1 &
runpid=$!
for i in $(seq 1 200); do
  wid=$(xdotool search --name "Corvane V3.01" 2>/dev/null | head -1)
  [ -n "$wid" ] && break; sleep 0.3
done
sleep 1
xdotool windowmove --sync $wid 0 0
xdotool mousemove 365 168 click 1          # Program
sleep 6
xdotool mousemove 200 300                  # off the buttons
sleep 0.5
import -window $wid "$out/window-success.png"
xdotool mousemove 365 49 click 1           # COM list
sleep 0.5
xdotool key Down Return                    # COM 2
sleep 0.5
xdotool mousemove 365 168 click 1          # Program
for i in $(seq 1 50); do
  box=$(xdotool search --name "^Error$" 2>/dev/null | head -1)
  [ -n "$box" ] && break; sleep 0.2
done
xdotool windowmove --sync $box 430 150
xdotool mousemove 200 300
sleep 1
import -window root -crop 720x408+0+0 "$out/window-failure.png"
xdotool key --window $box Return
sleep 0.5
xdotool key --window $wid Escape
wait $runpid
rm -f "$out/.run.log"
