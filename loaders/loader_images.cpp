// Placeholder until the generated loader arrays land.
#include "loaders/loader_images.h"

static const unsigned char noLoader[4] = {0, 0, 0, 0};
const LoaderImage armLoader = {noLoader, 4, 0x40000300, 0x40000300, false, "none"};
const LoaderImage thumbLoader = {noLoader, 4, 0x10000300, 0x100004B0, true, "none"};

int loaderSize(const LoaderImage &loader) { return loader.size; }
unsigned char loaderByte(const LoaderImage &loader, int index) { return loader.bytes[index]; }
