// Any bytes through the PNG decoder and our libpng read function: it may refuse them, never
// crash, hang or overrun.
#include "graphics/ImageFiles.h"
#include "graphics/ImageSource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageSource source(data, size);
    std::unique_ptr<ImageData> image = DecodePngImage(source);
    if (image) {
        // The corners of the pixel array must be there (a sanitizer checks the bounds).
        volatile uint32_t corner = image->Bits()[0];
        corner = image->Bits()[size_t(image->Width()) * size_t(image->Height()) - 1];
        (void)corner;
    }
    return 0;
}
