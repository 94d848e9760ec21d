// PNG files through libpng. libpng reports errors by longjmp, so every function that can
// be left that way keeps only trivially destructible locals, and the frame that calls setjmp
// changes none of its locals afterwards.
#include "graphics/ImageFiles.h"
#include "graphics/ImageSource.h"
#include "platform/win32/LooseFile.h"

#include <bit>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <png.h>

static_assert(std::endian::native == std::endian::little,
              "pixels are read and written as little-endian 0xAARRGGBB words");

namespace {

void ReadFromSource(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<ImageSource*>(png_get_io_ptr(png));
    if (length > size_t(INT_MAX) || !source->ReadExact(data, int(length))) png_error(png, "Read Error");
}

// Errors end the decode or the write silently; the caller only sees the failure.
void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

void ReadRows(png_structp png, png_infop info, ImageData* image) {
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // Deflate packs at most 1,032 bytes into one, so a header promising more image data than
    // the rest of the file could hold belongs to a damaged or cut file: refused before the
    // pixels are allocated.
    const int64_t imageBytes =
        int64_t(height) * ((int64_t(width) * png_get_channels(png, info) * bitDepth + 7) / 8);
    auto* source = static_cast<ImageSource*>(png_get_io_ptr(png));
    if (imageBytes > 1032 * source->Remaining() + 1032) png_error(png, "Not enough image data");

    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
        hasAlpha = true;
    }
    // The pixel array holds 8-bit channels only: 16-bit rows would be twice as long.
    if (bitDepth == 16) png_set_strip_16(png);
    if (!hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // libpng merges the seven passes of an interlaced file into the rows it is handed.
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (png_get_rowbytes(png, info) != size_t(width) * 4 || !source->AcceptsSize(width, height) ||
        !image->Create(int(width), int(height)))
        png_error(png, "Unsupported image");
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(image->Bits() + size_t(y) * width), nullptr);
    }
    png_read_end(png, nullptr);
}

bool ReadGuarded(png_structp png, png_infop info, ImageData* image) {
    if (setjmp(png_jmpbuf(png))) return false;
    ReadRows(png, info, image);
    return true;
}

void WriteRows(png_structp png, png_infop info, FILE* file, const ImageData* data) {
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(data->Width()), png_uint_32(data->Height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color_8 significant = {8, 8, 8, 8, 8};
    png_set_sBIT(png, info, &significant);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < data->Height(); ++y) {
        const uint32_t* row = data->Bits() + size_t(y) * size_t(data->Width());
        png_write_row(png, reinterpret_cast<png_const_bytep>(row));
    }
    png_write_end(png, nullptr);
}

bool WriteGuarded(png_structp png, png_infop info, FILE* file, const ImageData* data) {
    if (setjmp(png_jmpbuf(png))) return false;
    WriteRows(png, info, file, data);
    return true;
}

} // namespace

std::unique_ptr<ImageData> DecodePngImage(ImageSource& source) {
    if (!source.IsOpen()) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    auto image = std::make_unique<ImageData>();
    bool ok = false;
    if (info) {
        png_set_read_fn(png, &source, ReadFromSource);
        ok = ReadGuarded(png, info, image.get());
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) return nullptr;
    return image;
}

std::unique_ptr<ImageData> ReadPngImage(const std::string& fileName) {
    ImageSource source(fileName);
    return DecodePngImage(source);
}

bool WritePngImage(const std::string& fileName, const ImageData& data) {
    if (!data.Bits()) return false;
    FILE* file = LooseFile::Open(fileName, "wb");
    if (!file) return false;
    bool ok = false;
    if (png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning)) {
        png_infop info = png_create_info_struct(png);
        ok = info && WriteGuarded(png, info, file, &data);
        png_destroy_write_struct(&png, info ? &info : nullptr);
    }
    ok = std::ferror(file) == 0 && ok;
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::remove(LooseFile::Resolve(fileName).c_str());
    return ok;
}
