// JPEG files through libjpeg. libjpeg reports errors by calling an exit routine that must
// not return; ours longjmps back to the decoder or writer, so the functions that can be left
// that way keep only trivially destructible locals.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include "base/Utilities.h"
#include "graphics/ImageFiles.h"
#include "graphics/ImageSource.h"
#include "platform/win32/LooseFile.h"

#include <csetjmp>
#include <jerror.h>
#include <jpeglib.h>
#include <vector>

namespace {

// Work memory libjpeg may take beyond the output pixels: a progressive file keeps the
// coefficients of the whole image. Without backing store a file asking more fails cleanly.
constexpr long kMaxJpegWorkMemory = 1L << 30;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// The library's messages go to the debugger output, where a Windows program's standard
// error would have gone unseen.
void OutputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    DebugPrint("%s\n", text);
}

// The library outputs its message, as its standard handler does, then the decode unwinds.
void ErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// The data source: a 4,096-byte buffer refilled from the pack file.
struct PackSource {
    jpeg_source_mgr pub;
    ImageSource* source;
    bool startOfFile;
    bool headerRead; // the image data has begun
    JOCTET buffer[4096];
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<PackSource*>(cinfo->src)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<PackSource*>(cinfo->src);
    int n = src->source->Read(src->buffer, int(sizeof(src->buffer)));
    if (n <= 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A file cut inside its header describes no image; one cut inside the image data
        // decodes as far as it goes, the library filling the rest, as its own file source does.
        if (!src->headerRead) ERREXIT(cinfo, JERR_INPUT_EOF);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kEndOfImage;
        src->pub.bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(n);
    src->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        (*src->fill_input_buffer)(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

void SetJpegPackSource(j_decompress_ptr cinfo, ImageSource* source) {
    auto* src = static_cast<PackSource*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                    JPOOL_PERMANENT, sizeof(PackSource)));
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->source = source;
    src->startOfFile = true;
    src->headerRead = false;
    cinfo->src = &src->pub;
}

// Adobe's CMYK files, the kind in use, store the inks inverted: 255 is no ink.
inline uint32_t CmykToRgb(unsigned c, unsigned m, unsigned y, unsigned k) {
    unsigned r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void DecodeRows(jpeg_decompress_struct* cinfo, ImageSource* source, ImageData* image) {
    SetJpegPackSource(cinfo, source);
    cinfo->mem->max_memory_to_use = kMaxJpegWorkMemory;
    jpeg_read_header(cinfo, TRUE);
    reinterpret_cast<PackSource*>(cinfo->src)->headerRead = true;
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
        cinfo->out_color_space = JCS_CMYK;
    // Refused before a progressive file's coefficients for the whole image are taken. With
    // Huffman coding every 8 x 8 block costs at least a bit, and a block covers at most
    // 1,024 pixels (64 samples stretched by a sampling ratio of at most 4 x 4), so a header
    // promising more than the data left could describe belongs to a damaged or cut file.
    const int64_t pixels = int64_t(cinfo->image_width) * cinfo->image_height;
    if (!source->AcceptsSize(cinfo->image_width, cinfo->image_height) ||
        (!cinfo->arith_code &&
         pixels > (source->Remaining() + int64_t(cinfo->src->bytes_in_buffer) + 1) * 8 * 64 * 16))
        ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, cinfo->image_width);
    jpeg_start_decompress(cinfo);

    const int components = cinfo->output_components;
    const bool known = (cinfo->out_color_space == JCS_GRAYSCALE && components == 1) ||
                       (cinfo->out_color_space == JCS_RGB && components == 3) ||
                       (cinfo->out_color_space == JCS_CMYK && components == 4);
    if (!known) ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
    if (!image->Create(int(cinfo->output_width), int(cinfo->output_height)))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    const int width = int(cinfo->output_width);
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 JDIMENSION(width * components), 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        uint32_t* out = image->Bits() + size_t(cinfo->output_scanline) * size_t(width);
        if (jpeg_read_scanlines(cinfo, row, 1) != 1) ERREXIT(cinfo, JERR_INPUT_EOF);
        const JSAMPLE* in = row[0];
        switch (components) {
        case 1:
            for (int x = 0; x < width; ++x)
                out[x] = 0xFF000000u | uint32_t(in[x]) * 0x010101u;
            break;
        case 3:
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
            break;
        default:
            for (int x = 0; x < width; ++x, in += 4)
                out[x] = CmykToRgb(in[0], in[1], in[2], in[3]);
            break;
        }
    }
    jpeg_finish_decompress(cinfo);
}

bool DecodeGuarded(jpeg_decompress_struct* cinfo, ErrorManager* err, ImageSource* source, ImageData* image) {
    if (setjmp(err->jump)) return false;
    DecodeRows(cinfo, source, image);
    return true;
}

void EncodeRows(jpeg_compress_struct* cinfo, FILE* file, const ImageData* data, JSAMPLE* row) {
    jpeg_stdio_dest(cinfo, file);
    cinfo->image_width = JDIMENSION(data->Width());
    cinfo->image_height = JDIMENSION(data->Height());
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, 80, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    const int width = data->Width();
    while (cinfo->next_scanline < cinfo->image_height) {
        const uint32_t* in = data->Bits() + size_t(cinfo->next_scanline) * size_t(width);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = JSAMPLE(in[x] >> 16);
            row[x * 3 + 1] = JSAMPLE(in[x] >> 8);
            row[x * 3 + 2] = JSAMPLE(in[x]);
        }
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
}

bool EncodeGuarded(jpeg_compress_struct* cinfo, ErrorManager* err, FILE* file, const ImageData* data,
                   JSAMPLE* row) {
    if (setjmp(err->jump)) return false;
    EncodeRows(cinfo, file, data, row);
    return true;
}

void InstallErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = OutputMessage;
}

} // namespace

std::unique_ptr<ImageData> DecodeJpegImage(ImageSource& source) {
    if (!source.IsOpen()) return nullptr;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    jpeg_create_decompress(&cinfo);
    auto image = std::make_unique<ImageData>();
    bool ok = DecodeGuarded(&cinfo, &err, &source, image.get());
    jpeg_destroy_decompress(&cinfo);
    if (!ok) return nullptr;
    return image;
}

std::unique_ptr<ImageData> ReadJpegImage(const std::string& fileName) {
    ImageSource source(fileName);
    return DecodeJpegImage(source);
}

bool WriteJpegImage(const std::string& fileName, const ImageData& data) {
    if (!data.Bits()) return false;
    FILE* file = LooseFile::Open(fileName, "wb");
    if (!file) return false;
    std::vector<JSAMPLE> row(size_t(data.Width()) * 3);
    jpeg_compress_struct cinfo;
    ErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    jpeg_create_compress(&cinfo);
    bool ok = EncodeGuarded(&cinfo, &err, file, &data, row.data());
    jpeg_destroy_compress(&cinfo);
    ok = std::ferror(file) == 0 && ok;
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::remove(LooseFile::Resolve(fileName).c_str());
    return ok;
}
