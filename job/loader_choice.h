// Which RAM loader can program a part that answered with the NXP ROM bootloader.
#pragma once
#include "loaders/loader_images.h"

// The loader for catalogue row partIndex, or nullptr when none can serve the part: families
// without a loader, LPC2xxx parts whose RAM cannot hold the loader with its stacks and a
// 4 KiB block, flashless LPC2xxx parts other than the two with external NOR flash on bank 0,
// flashless LPC43xx/18xx parts, and the LPC17xx/11xx/13xx parts that the Cortex-M loaders'
// own part tables leave out (too little RAM, other UART pins or clock blocks).
const LoaderImage *loaderForPart(int partIndex);
