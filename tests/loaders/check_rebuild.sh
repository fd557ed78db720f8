#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Rebuilds the RAM loaders from source into a temporary directory and compares the arrays
# with the committed ones. Exit 77 (skipped) when the cross compiler is missing or is another
# version than the one the committed arrays name, since another version gives other bytes.
set -u
loaders=$1
cmake_command=${2:-cmake}

if ! command -v arm-none-eabi-gcc >/dev/null || ! command -v make >/dev/null; then
    echo "skipped: arm-none-eabi-gcc or make not installed"
    exit 77
fi
committed=$(sed -n 's/^ \* compiler: //p' "$loaders/arm/arm_loader_image.c")
installed=$(arm-none-eabi-gcc --version | head -n 1)
if [ "$committed" != "$installed" ]; then
    echo "skipped: the arrays were built with '$committed', this machine has '$installed'"
    exit 77
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! make -s -C "$loaders" OUT="$out" CMAKE="$cmake_command" >"$out/build.log" 2>&1; then
    cat "$out/build.log"
    echo "FAIL: the loaders do not build"
    exit 1
fi

status=0
for array in arm/arm_loader_image.c arm/arm_loader_image.h \
             lpc43xx/lpc43_loader_image.c lpc43xx/lpc43_loader_image.h \
             cortexm/lpc17_loader_image.c cortexm/lpc17_loader_image.h \
             cortexm/lpc11_loader_image.c cortexm/lpc11_loader_image.h; do
    if ! cmp -s "$out/$(basename "$array")" "$loaders/$array"; then
        echo "FAIL: loaders/$array differs from its sources; run 'make -C loaders update'"
        diff "$loaders/$array" "$out/$(basename "$array")" | head -n 20
        status=1
    fi
done
[ $status -eq 0 ] && echo "committed loader arrays match a rebuild from source"
exit $status
