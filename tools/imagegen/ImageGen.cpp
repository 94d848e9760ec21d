// imagegen DATA_FOLDER [FONT_FILE]: draws the sample content's images into the data folder:
// the pictures of the start-up road (StartupImages.cpp; their text rendered from the font
// file), in "images/", one sample in each format the game reads (PNG and JPEG through the
// game's own writers, GIF and TGA through the small writers below), and then every set of the
// game's pictures entered in ImageSets.h. The output is the same on every run.
#include "graphics/ImageFiles.h"
#include "tools/imagegen/GifCodes.h"
#include "tools/imagegen/ImageSets.h"
#include "tools/imagegen/StartupImages.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Shader = std::function<uint32_t(double x, double y)>;

std::unique_ptr<ImageData> Draw(int width, int height, const Shader& shader) {
    auto image = std::make_unique<ImageData>();
    image->Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->Bits()[y * width + x] = shader(x + 0.5, y + 0.5);
    return image;
}

uint32_t Argb(double a, double r, double g, double b) {
    auto c = [](double v) { return uint32_t(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255.0)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

double Smooth(double edge0, double edge1, double v) {
    double t = std::fmin(1.0, std::fmax(0.0, (v - edge0) / (edge1 - edge0)));
    return t * t * (3 - 2 * t);
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

void Put16(std::string& out, int v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// An uncompressed 32-bit TGA with the origin at the top left: the one kind the game reads.
std::string EncodeTga(const ImageData& image) {
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = char(image.Width() & 0xFF);
    out[13] = char(image.Width() >> 8);
    out[14] = char(image.Height() & 0xFF);
    out[15] = char(image.Height() >> 8);
    out[16] = 32;
    out[17] = 0x28;
    for (int i = 0; i < image.Width() * image.Height(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            out += char((image.Bits()[i] >> shift) & 0xFF);
    return out;
}

// A GIF89a of palette indices: LZW with a clear code whenever the table fills, the codes
// packed at the widths a decoder's growing table gives them, rows interlaced if asked.
std::string EncodeGif(int width, int height, const std::vector<uint8_t>& indices,
                      const std::vector<uint32_t>& palette, int transparent, bool interlaced) {
    int bits = 1;
    while ((1 << bits) < int(palette.size()))
        ++bits;
    const int minCodeSize = std::max(2, bits);
    std::string out = "GIF89a";
    Put16(out, width);
    Put16(out, height);
    out += char(0x80 | (bits - 1));
    out += '\0';
    out += '\0';
    for (int i = 0; i < (1 << bits); ++i) {
        uint32_t c = i < int(palette.size()) ? palette[size_t(i)] : 0;
        out += char(c >> 16 & 0xFF);
        out += char(c >> 8 & 0xFF);
        out += char(c & 0xFF);
    }
    if (transparent >= 0) {
        out += "!\xF9\x04\x01";
        out += std::string(2, '\0');
        out += char(transparent);
        out += '\0';
    }
    out += ',';
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    out += char(interlaced ? 0x40 : 0);
    out += char(minCodeSize);

    std::vector<uint8_t> ordered;
    std::vector<int> rows;
    if (interlaced) {
        for (int start : {0, 4, 2, 1})
            for (int y = start; y < height; y += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2)
                rows.push_back(y);
    } else {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
    }
    for (int y : rows)
        ordered.insert(ordered.end(), indices.begin() + y * width, indices.begin() + (y + 1) * width);

    out += GifDataBlocks(GifLzwCodes(ordered, minCodeSize, false), minCodeSize);
    out += '\0';
    out += ';';
    return out;
}

// A badge with soft edges and a bright band: straight alpha through the PNG writer.
uint32_t Logo(double x, double y) {
    const double w = 96, h = 48, r = 14;
    double dx = std::fmax(std::fabs(x - w / 2) - (w / 2 - r - 2), 0.0);
    double dy = std::fmax(std::fabs(y - h / 2) - (h / 2 - r - 2), 0.0);
    double edge = 1.0 - Smooth(r - 1.5, r + 0.5, std::hypot(dx, dy));
    double band = 0.35 * std::exp(-std::pow((y - 17 - 0.2 * x) / 4.0, 2));
    double t = y / h;
    return Argb(edge, 0.55 - 0.3 * t + band, 0.32 - 0.15 * t + band, 0.12 + band);
}

// Dusk sky over two rows of hills.
uint32_t Backdrop(double x, double y) {
    const double t = y / 90.0;
    double r = 0.95 - 0.55 * t, g = 0.62 - 0.35 * t, b = 0.45 + 0.2 * t;
    double far = 55 + 8 * std::sin(x / 17.0) + 4 * std::sin(x / 5.3);
    double nearHill = 70 + 10 * std::sin(x / 23.0 + 1.3) + 3 * std::sin(x / 7.1);
    if (y > far) r = 0.35, g = 0.28, b = 0.42;
    if (y > nearHill) r = 0.16, g = 0.2, b = 0.18 + 0.1 * std::sin(x / 9.0);
    return Argb(1, r, g, b);
}

// A warm disc whose opacity comes from its separate alpha image.
uint32_t VignetteColor(double x, double y) {
    double d = std::hypot(x - 32, y - 32) / 32;
    return Argb(1, 1.0 - 0.3 * d, 0.75 - 0.4 * d, 0.35 - 0.2 * d);
}

uint32_t VignetteAlpha(double x, double y) {
    double a = 1.0 - Smooth(0.55, 1.0, std::hypot(x - 32, y - 32) / 32);
    return Argb(1, a, a, a);
}

// White glow fading out from the centre.
uint32_t Glow(double x, double y) {
    double d = std::hypot(x - 16, y - 16) / 16;
    return Argb(std::pow(std::fmax(0.0, 1.0 - d), 2), 1, 0.95, 0.8);
}

// A four-pointed sparkle in five colours on a transparent background.
uint8_t Sparkle(double x, double y) {
    double dx = std::fabs(x - 16), dy = std::fabs(y - 16);
    double star = std::sqrt(dx) + std::sqrt(dy);
    if (star < 2.2) return 4;
    if (star < 3.0) return 3;
    if (star < 3.8) return 2;
    if (star < 4.6) return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: imagegen DATA_FOLDER [FONT_FILE]\n");
        return 2;
    }
    // Installed by scripts/deps.sh (fonts-comfortaa).
    const std::string fontFile =
        argc == 3 ? argv[2] : "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
    const std::string dir = std::string(argv[1]) + "/images";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    bool ok = WritePngImage(dir + "/sample_logo.png", *Draw(96, 48, Logo));
    ok = WriteJpegImage(dir + "/sample_backdrop.jpg", *Draw(160, 90, Backdrop)) && ok;
    ok = WriteJpegImage(dir + "/sample_vignette.jpg", *Draw(64, 64, VignetteColor)) && ok;
    ok = WritePngImage(dir + "/_sample_vignette.png", *Draw(64, 64, VignetteAlpha)) && ok;
    ok = WriteBytes(dir + "/sample_glow.tga", EncodeTga(*Draw(32, 32, Glow))) && ok;
    std::vector<uint8_t> sparkle;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            sparkle.push_back(Sparkle(x + 0.5, y + 0.5));
    const std::vector<uint32_t> palette = {0x000000, 0x6A5ACD, 0x9FB6FF, 0xDDE8FF, 0xFFFFFF};
    ok = WriteBytes(dir + "/sample_sparkle.gif", EncodeGif(32, 32, sparkle, palette, 0, true)) && ok;
    ok = WriteStartupImages(argv[1], fontFile) && ok;
    const TextFace face(fontFile);
    ok = face.IsOpen() && WriteImageSets(argv[1], face) && ok;
    if (!ok) {
        std::fprintf(stderr, "imagegen: could not write the images into %s (font %s)\n", argv[1],
                     fontFile.c_str());
        return 1;
    }
    return 0;
}
