/*
 * Builds small PNG, JPEG, GIF and TGA files in memory, decodes such files, and compares the
 * decoded pixels with expected ones. A test typically fills a spec or a sample list, encodes it to
 * a std::string, passes that to the matching decode function and gives the result to SamePixels.
 * PNG and JPEG go through libpng and libjpeg, while GIF and TGA are put together byte by byte, so
 * their headers can be made to disagree with the data behind them. No state is kept between calls.
 */
#include "tests/graphics/ImageTestSupport.h"

#include "graphics/ImageFiles.h"
#include "graphics/ImageSource.h"
#include "tools/imagegen/GifCodes.h"

#include <cstdio>
#include <jpeglib.h>
#include <map>
#include <png.h>
#include <utility>

// The length is passed along with the pointer, so zero bytes inside the file don't end the input
// and a test can pass a file cut at any length.
std::unique_ptr<ImageData> DecodePng(const std::string& bytes) {
    ImageSource source(bytes.data(), bytes.size());
    return DecodePngImage(source);
}
std::unique_ptr<ImageData> DecodeJpeg(const std::string& bytes) {
    ImageSource source(bytes.data(), bytes.size());
    return DecodeJpegImage(source);
}
std::unique_ptr<ImageData> DecodeGif(const std::string& bytes) {
    ImageSource source(bytes.data(), bytes.size());
    return DecodeGifImage(source);
}
std::unique_ptr<ImageData> DecodeTga(const std::string& bytes) {
    ImageSource source(bytes.data(), bytes.size());
    return DecodeTgaImage(source);
}

::testing::AssertionResult SamePixels(const ImageData* image, int width, int height, const Pixels& expected,
                                      int tolerance) {
    if (!image) return ::testing::AssertionFailure() << "no image";
    if (image->Width() != width || image->Height() != height)
        return ::testing::AssertionFailure() << "size " << image->Width() << " x " << image->Height()
                                             << ", expected " << width << " x " << height;
    // Pixels are visited row by row from index 0 and the first mismatch ends the comparison. The
    // expected list must hold at least width * height entries, as its size is not compared.
    for (int i = 0; i < width * height; ++i) {
        uint32_t got = image->Bits()[i], want = expected[size_t(i)];
        for (int shift = 0; shift < 32; shift += 8) {
            // Each byte is widened to int before subtracting, so 0x10 against 0x11 gives -1
            // instead of wrapping. Alpha gets the same tolerance as the colours.
            int d = int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF);
            if (d > tolerance || d < -tolerance) {
                char text[96];
                std::snprintf(text, sizeof(text), "pixel (%d, %d) is 0x%08X, expected 0x%08X", i % width,
                              i / width, got, want);
                return ::testing::AssertionFailure() << text;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::unique_ptr<ImageData> MakeImage(int width, int height, const Pixels& pixels) {
    auto image = std::make_unique<ImageData>();
    if (!image->Create(width, height)) return nullptr;
    // The whole list is copied, whatever the image's size, so the caller must pass no more than
    // width * height pixels; with fewer, the remaining ones are not set here.
    std::copy(pixels.begin(), pixels.end(), image->Bits());
    return image;
}

namespace {
// The io pointer is the output string that EncodePng registered with png_set_write_fn; libpng
// calls this repeatedly, and the pieces add up to the file.
void AppendPng(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// Passing a null flush function instead would select libpng's stdio default, which takes the io
// pointer for a FILE*.
void NoFlush(png_structp) {}
} // namespace

std::string EncodePng(const PngSpec& spec) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callback given, libpng reports a fatal error by jumping back here, where
    // setjmp then returns nonzero. The test is marked as failed and the caller gets an empty
    // string.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test image";
        return std::string();
    }
    png_set_write_fn(png, &out, AppendPng, NoFlush);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_color_16 trans = {};
    if (spec.transparentColor.size() == 1) trans.gray = spec.transparentColor[0];
    if (spec.transparentColor.size() == 3) {
        trans.red = spec.transparentColor[0];
        trans.green = spec.transparentColor[1];
        trans.blue = spec.transparentColor[2];
    }
    // A palette image uses the alpha list, one entry per palette colour from the first on; grey
    // and RGB images use the single colour in trans. Both this and the palette must be set before
    // png_write_info writes the chunks out.
    if (!spec.paletteAlpha.empty() || !spec.transparentColor.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.empty() ? nullptr : spec.paletteAlpha.data(),
                     int(spec.paletteAlpha.size()), spec.transparentColor.empty() ? nullptr : &trans);
    png_write_info(png, info);

    const int channels = png_get_channels(png, info);
    // Rounded up to whole bytes, since each PNG row starts on a byte boundary: 11 grey samples of
    // 2 bits are 22 bits, so 3 bytes.
    const size_t rowBytes = (size_t(spec.width) * channels * spec.bitDepth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(size_t(spec.height), std::vector<png_byte>(rowBytes));
    for (int y = 0; y < spec.height; ++y) {
        size_t bit = 0;
        for (int s = 0; s < spec.width * channels; ++s, bit += size_t(spec.bitDepth)) {
            unsigned v = spec.samples[size_t(y) * spec.width * channels + s];
            png_byte* row = rows[size_t(y)].data();
            if (spec.bitDepth == 16) {
                // PNG stores 16-bit samples with the high byte first.
                row[bit / 8] = png_byte(v >> 8);
                row[bit / 8 + 1] = png_byte(v);
            } else {
                // Samples fill a byte from its high bits down: at depth 2 the second sample has
                // bit = 2 and is shifted left by 4. OR-ing relies on the rows starting zeroed and
                // on samples staying below 2^bitDepth.
                row[bit / 8] |= png_byte(v << (8 - spec.bitDepth - bit % 8));
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    // Takes the whole image at once because an interlaced file needs several passes over the rows,
    // which libpng runs itself.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                       bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate the memory. The final pointer and size
    // are stored by jpeg_finish_compress, so they are read only after it, and the buffer is freed
    // here.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    // Must be set before jpeg_set_defaults, which derives the file's colour space and component
    // settings from it.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    // Full-resolution colour, so flat areas come back within one step.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples.data() + size_t(cinfo.next_scanline) * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

namespace {
void Put16(std::string& out, int v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
// GIF colour table size field: a value n announces 2^(n+1) entries, so 2 gives 0, 4 gives 1 and
// 256 gives 7. A count that is not a power of two is rounded up, 3 giving 1.
int TableBits(size_t entries) {
    int bits = 0;
    while ((size_t(2) << bits) < entries)
        ++bits;
    return bits;
}
} // namespace

std::string BuildGif(const GifSpec& spec) {
    std::string out = spec.signature;
    // A screen size of 0 means the same size as the image; a test sets it to make the two differ.
    Put16(out, spec.screenWidth ? spec.screenWidth : spec.width);
    Put16(out, spec.screenHeight ? spec.screenHeight : spec.height);
    size_t globalEntries = spec.globalTable.size() / 3;
    out += char(globalEntries ? 0x80 | TableBits(globalEntries) : 0);
    out += char(0);
    out += char(0);
    out.append(spec.globalTable.begin(), spec.globalTable.end());
    out += spec.beforeImage;
    out += ',';
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, spec.width);
    Put16(out, spec.height);
    size_t localEntries = spec.localTable.size() / 3;
    // Bit 7 says a local table follows and bit 6 marks interlacing. The flag does not reorder
    // anything: the codes must already cover the rows in the order the file stores them.
    out += char((localEntries ? 0x80 | TableBits(localEntries) : 0) | (spec.interlaced ? 0x40 : 0));
    out.append(spec.localTable.begin(), spec.localTable.end());
    out += char(spec.minCodeSize);

    out += GifDataBlocks(spec.codes, spec.minCodeSize);
    if (spec.terminate) {
        out += char(0);
        out += ';';
    }
    return out;
}

std::vector<int> LzwCodes(const std::vector<uint8_t>& indices, int minCodeSize, bool deferClear) {
    return GifLzwCodes(indices, minCodeSize, deferClear);
}

// Gives a complete block for GifSpec::beforeImage: introducer, label, length 4, flags, a two-byte
// delay of zero, the transparent index and the terminator. The index is written even when the flag
// is off.
std::string GraphicControl(bool transparent, int index) {
    std::string out = "!\xF9\x04";
    out += char(transparent ? 1 : 0);
    out += std::string(2, '\0');
    out += char(index);
    out += char(0);
    return out;
}

std::string BuildTga(int width, int height, int depth, int descriptor, const Pixels& pixels) {
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = char(width & 0xFF);
    out[13] = char(width >> 8);
    out[14] = char(height & 0xFF);
    out[15] = char(height >> 8);
    out[16] = char(depth);
    out[17] = char(descriptor);
    // Four bytes go out per pixel, low byte first, so 0xAARRGGBB is stored as B, G, R, A. The
    // depth argument changes only the header, and rows stay in the order given whatever the
    // descriptor says.
    for (uint32_t p : pixels)
        for (int shift = 0; shift < 32; shift += 8)
            out += char((p >> shift) & 0xFF);
    return out;
}
