#include "loaders/loader_images.h"

#include "loaders/arm/arm_loader_image.h"
#include "loaders/thumb/thumb_loader_image.h"

const LoaderImage armLoader = {
    arm_loader_image,        ARM_LOADER_IMAGE_SIZE, ARM_LOADER_WRITE_ADDRESS,
    ARM_LOADER_GO_ADDRESS,   ARM_LOADER_THUMB != 0, arm_loader_provenance,
};

const LoaderImage thumbLoader = {
    thumb_loader_image,      THUMB_LOADER_IMAGE_SIZE, THUMB_LOADER_WRITE_ADDRESS,
    THUMB_LOADER_GO_ADDRESS, THUMB_LOADER_THUMB != 0, thumb_loader_provenance,
};

int loaderSize(const LoaderImage &loader) { return loader.size; }
unsigned char loaderByte(const LoaderImage &loader, int index) { return loader.bytes[index]; }
