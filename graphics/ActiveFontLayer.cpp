#include "graphics/ActiveFontLayer.h"

#include "graphics/GraphicsHost.h"
#include "graphics/Image.h"

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer), mImage(other.mImage), mOwnsImage(other.mOwnsImage) {
    for (int page = 0; page < 256; ++page) {
        if (!other.mGlyphRects[page]) continue;
        mGlyphRects[page] = std::make_unique<Rect[]>(256);
        for (int i = 0; i < 256; ++i)
            mGlyphRects[page][i] = other.mGlyphRects[page][i];
    }
    if (mOwnsImage) {
        // Each font deletes its own strip, so a copy draws from pixels of its own. Strips exist
        // only where an application made the renderer they were drawn with.
        mImage = (mImage && gGraphicsHost) ? CopyImagePixels(other.mImage) : nullptr;
        mOwnsImage = mImage != nullptr;
    }
}

ActiveFontLayer::~ActiveFontLayer() {
    if (mOwnsImage) delete mImage;
}

const Rect* ActiveFontLayer::GetRect(char16_t key) const {
    const Rect* page = mGlyphRects[key >> 8].get();
    return page ? &page[key & 0xFF] : nullptr;
}

Rect* ActiveFontLayer::GetOrCreatePage(int page) {
    std::unique_ptr<Rect[]>& rects = mGlyphRects[page];
    if (!rects) rects = std::make_unique<Rect[]>(256);
    return rects.get();
}
