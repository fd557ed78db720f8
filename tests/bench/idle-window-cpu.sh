#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# How much of one core the idle window takes with its chart running. Run under Xvfb:
#   xvfb-run -a -s "-screen 0 800x600x24" tests/bench/idle-window-cpu.sh [build/app/corvane] [seconds]
# Starts the window in an empty folder, lets it settle for 5 s, then reads its user and system
# time from /proc over the given seconds (default 20). A figure, not a test: a busy machine
# raises it.
set -eu
bin=$(realpath "${1:-build/app/corvane}")
seconds=${2:-20}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
printf '[General]\nCOM=0\n' > setting.ini
"$bin" > /dev/null 2>&1 &
pid=$!
sleep 5
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
t0=$(ticks); s0=$(date +%s%N)
sleep "$seconds"
t1=$(ticks); s1=$(date +%s%N)
kill "$pid"; wait "$pid" 2>/dev/null || true
awk -v dt="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" -v ns="$((s1 - s0))" \
    'BEGIN { printf "idle window: %.2f %% of one core over %.0f s\n", 100 * dt / hz / (ns / 1e9), ns / 1e9 }'
