// Our own TGA reader: uncompressed 32-bit images with 8 alpha bits and the origin at the top
// left, pixels (blue, green, red, alpha) straight after the 18-byte header.
#include "graphics/ImageFiles.h"
#include "graphics/ImageSource.h"

#include <bit>

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

std::unique_ptr<ImageData> DecodeTgaImage(ImageSource& source) {
    // Header: id length, colour map type, image type (1 byte each), colour map first index and
    // length (2 each), entry size (1), x and y origin (2 each), width and height (2 each,
    // unsigned), pixel depth (1), descriptor (1). Only the last four matter here.
    uint8_t header[18];
    if (!source.IsOpen() || !source.ReadExact(header, 18)) return nullptr;
    const int width = header[12] | header[13] << 8;
    const int height = header[14] | header[15] << 8;
    if (header[16] != 32 || header[17] != 0x28 || width == 0 || height == 0) return nullptr;
    // The header's size is believed only when the file holds that many pixels.
    const int64_t bytes = int64_t(width) * height * 4;
    if (source.Size() < 18 + bytes || !source.AcceptsSize(width, height)) return nullptr;

    auto image = std::make_unique<ImageData>();
    // Create caps the size well below 2 GB, so the byte count fits an int.
    if (!image->Create(width, height) || !source.ReadExact(image->Bits(), int(bytes))) return nullptr;
    return image;
}

std::unique_ptr<ImageData> ReadTgaImage(const std::string& fileName) {
    ImageSource source(fileName);
    return DecodeTgaImage(source);
}
