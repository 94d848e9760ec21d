/*
 * Picks the reader for an image path by its extension and merges in a separate alpha image.
 * GetImage calls itself for the alpha image with lookForAlpha false, which ends the recursion
 * after one level. Ownership passes through unique_ptr, so whichever image is not returned is
 * freed.
 */
#include "graphics/ImageFiles.h"

#include <cctype>

namespace {

using Reader = std::unique_ptr<ImageData> (*)(const std::string&);

struct Format {
    const char* extension;
    Reader read;
};

// Tried in this order for a path without an extension.
const Format kFormats[] = {
    {".png", ReadPngImage},
    {".jpg", ReadJpegImage},
    {".gif", ReadGifImage},
    {".tga", ReadTgaImage},
};

std::string LowerCase(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::unique_ptr<ImageData> GetImage(const std::string& path, bool lookForAlpha) {
    const size_t separator = path.find_last_of("\\/");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot = path.rfind('.');
    std::string extension;
    std::string base = path;
    // A dot in a folder name starts no extension: in "a.b/c" the dot is at 1 and the name starts
    // at 4.
    if (dot != std::string::npos && dot >= nameStart) {
        extension = LowerCase(path.substr(dot));
        base = path.substr(0, dot);
    }

    std::unique_ptr<ImageData> image;
    for (const Format& format : kFormats) {
        if (!extension.empty() && extension != format.extension) continue;
        image = format.read(base + format.extension);
        if (image) break;
    }

    if (!lookForAlpha) return image;
    std::unique_ptr<ImageData> alpha =
        GetImage(path.substr(0, nameStart) + "_" + path.substr(nameStart), false);
    if (!alpha) alpha = GetImage(path + "_", false);
    if (!alpha) return image;

    const size_t count = size_t(alpha->Width()) * size_t(alpha->Height());
    uint32_t* a = alpha->Bits();
    if (!image) {
        // The alpha image alone: white, as opaque as its blue channel says.
        for (size_t i = 0; i < count; ++i)
            a[i] = a[i] << 24 | 0xFFFFFFu;
        return alpha;
    }
    // An alpha image of another size is ignored, and the image keeps its own alpha. Otherwise
    // 0xFF112233 with alpha pixel 0xFF808080 becomes 0x80112233.
    if (image->Width() == alpha->Width() && image->Height() == alpha->Height()) {
        uint32_t* p = image->Bits();
        for (size_t i = 0; i < count; ++i)
            p[i] = (p[i] & 0xFFFFFFu) | a[i] << 24;
    }
    return image;
}
