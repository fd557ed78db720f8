#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds a compressible firmware image for bench_program --image (about 200 KiB): newlib's
# whole C library for the Cortex-M3, linked at address 0 into one program (its .text), followed
# by our four RAM loaders as they are built. Needs arm-none-eabi-gcc and newlib.
#   tests/bench/compressible-image.sh build/compressible.bin
set -euo pipefail
out=$(realpath -m "${1:?usage: compressible-image.sh OUTPUT}")
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

flags=(-mcpu=cortex-m3 -mthumb)
libc=$(arm-none-eabi-gcc "${flags[@]}" -print-file-name=libc.a)
libnosys=$(arm-none-eabi-gcc "${flags[@]}" -print-file-name=libnosys.a)
echo 'void _start(void) { for (;;) ; }' > "$work/start.c"
# Every member of libc.a, whether called or not: the text of a program that uses much of it.
arm-none-eabi-gcc "${flags[@]}" -Os -nostartfiles -nostdlib "$work/start.c" \
    -Wl,--whole-archive "$libc" -Wl,--no-whole-archive "$libnosys" -lgcc \
    -Wl,--unresolved-symbols=ignore-all -Wl,-Ttext=0 -Wl,--no-warn-rwx-segments -o "$work/libc.elf" 2> /dev/null
arm-none-eabi-objcopy -O binary -j .text "$work/libc.elf" "$work/libc.bin"
make -s -C "$repo/loaders" OUT="$work/loaders" > /dev/null
cat "$work/libc.bin" "$work"/loaders/*.bin > "$out"
echo "$out: $(stat -c %s "$out") bytes"
