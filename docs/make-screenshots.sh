#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Needs xvfb, xdotool and imagemagick (apt-get install xdotool imagemagick). Run:
#   xvfb-run -a -s "-screen 0 800x520x24" docs/make-screenshots.sh docs
# Remakes, from the demo (scripts/run):
#   docs/window-success.png  the Chinese window after a successful job
#   docs/window-failure.png  the Chinese window after a failed one (COM 2 has no device),
#                            with its error box beside it
#   docs/window-english.png  the English window after a successful job
# The language comes from the system's, as an operator's desktop gives it.
set -u
out=$(realpath "${1:-docs}")  # before the cd below
cd "$(dirname "$0")/.."

wid=
start_demo() {  # $1: the locale the window starts in
  rm -f demo/setting.ini
  LC_ALL=$1 LANGUAGE= CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-build} ./scripts/run > "$out/.run.log" 2>&1 &
  runpid=$!
  for i in $(seq 1 600); do
    wid=$(xdotool search --name "Corvane V3.01" 2>/dev/null | head -1)
    [ -n "$wid" ] && break; sleep 0.3
  done
  sleep 1
  xdotool windowmove --sync $wid 0 0
}

program_and_wait() {
  xdotool mousemove 365 168 click 1        # Program
  sleep 15                                 # the paced demo line takes its time
  xdotool mousemove 200 300                # off the buttons
  sleep 0.5
}

stop_demo() {
  xdotool key --window $wid Escape
  wait $runpid
}

start_demo zh_CN.UTF-8
program_and_wait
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
stop_demo

start_demo en_US.UTF-8
program_and_wait
import -window $wid "$out/window-english.png"
stop_demo
rm -f "$out/.run.log"
