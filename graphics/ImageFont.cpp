/*
 * Measures and draws text from glyph images at a chosen point size, scale and tag set. Changing
 * one of those only marks the active layer list stale; Prepare rebuilds it, borrowing a layer's
 * own image or building a strip of rescaled glyphs. PlaceGlyphs turns text into positions for both
 * InkBounds and DrawStringEx, and its callers run Prepare first because it reads the list as it
 * stands. Drawing files the glyphs in a shared pool by bucket, then draws the buckets from lowest
 * to highest. The pool holds one text at a time, under the font lock.
 */
#include "graphics/ImageFont.h"

#include "base/CriticalSection.h"
#include "base/PakInterface.h"
#include "graphics/D3DInterface.h"
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsHost.h"
#include "graphics/Image.h"
#include "graphics/TextureLimits.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr int kMaxGlyphRecords = 4096;
// Order sums -2 to 2 have a bucket each, 0 to 4; sums beyond them share the outermost buckets.
constexpr int kBucketCount = 5;

// One glyph waiting to be drawn.
struct GlyphRecord {
    Image* mImage;
    int mX;
    int mY;
    Rect mSource;
    // -1 stands for the draw mode the context had when the text began.
    int mDrawMode;
    Color mColor;
    GlyphRecord* mNext;
};

// Shared by every font, so drawing needs no allocation per glyph; guarded by the font lock.
struct GlyphPool {
    GlyphRecord mRecords[kMaxGlyphRecords];
    GlyphRecord* mHead[kBucketCount];
    // The last record of each bucket, so that appending needs no walk and a bucket keeps the order
    // of placing.
    GlyphRecord* mTail[kBucketCount];
};

CriticalSection& FontLock() {
    static CriticalSection lock;
    return lock;
}

GlyphPool& Pool() {
    static GlyphPool pool;
    return pool;
}

// Truncates towards zero, so 7 and -7 at 0.5 give 3 and -3. Scaling a sum can therefore differ
// from summing scaled parts: 1 + 1 gives 1 when scaled together and 0 when scaled apart.
int Scaled(int value, double factor) {
    return static_cast<int>(static_cast<double>(value) * factor);
}

// Each channel: multiplier x base / 255 + addend, kept within 0..255. The base colour's kind is
// kept: a premultiplied base marked straight would be premultiplied a second time when packed,
// and translucent text would come out too dark.
Color GlyphColor(const Color& base, const FontLayer& layer) {
    // For example multiplier 128, value 200 and addend 10 give 25600 / 255 = 100, then 110. The
    // clamp comes after the addend, so a negative addend can darken a channel down to 0 but not
    // below.
    auto channel = [](int mult, int value, int add) { return std::clamp(mult * value / 255 + add, 0, 255); };
    const Color& m = layer.mColorMult;
    const Color& a = layer.mColorAdd;
    return Color(channel(m.r, base.r, a.r), channel(m.g, base.g, a.g), channel(m.b, base.b, a.b),
                 channel(m.a, base.a, a.a), base.premultiplied);
}

bool Inside(const Rect& rect, const Rect& area) {
    return rect.x >= area.x && rect.y >= area.y && rect.x + rect.width <= area.x + area.width &&
           rect.y + rect.height <= area.y + area.height;
}

// Copies the window's pixels into the strip at the window's position, as far as they fit.
void CopyWindow(Image* window, Image* strip, const Rect& view) {
    const std::uint32_t* from = window->GetBits();
    std::uint32_t* to = strip->GetBits();
    if (!from || !to) return;
    // A window moved near the strip's end reaches past it. With a strip 5000 wide, a window 2048
    // wide and view.x 4000, only 1000 columns are copied; more would run on into the next row.
    const int columns = std::min(window->mWidth, strip->mWidth - view.x);
    const int rows = std::min(window->mHeight, strip->mHeight - view.y);
    for (int row = 0; row < rows; ++row)
        std::copy_n(from + static_cast<std::size_t>(row) * static_cast<std::size_t>(window->mWidth), columns,
                    to + static_cast<std::size_t>(view.y + row) * static_cast<std::size_t>(strip->mWidth) +
                        static_cast<std::size_t>(view.x));
}

void ZeroBits(Image* image) {
    if (std::uint32_t* bits = image->GetBits()) {
        std::fill_n(bits, static_cast<std::size_t>(image->mWidth) * static_cast<std::size_t>(image->mHeight),
                    0u);
        image->BitsChanged();
    }
}

} // namespace

// The descriptor's default point size has to be in place before the layers are generated, since it
// decides which of them take part and how far they are scaled. If loading leaves the data
// uninitialized, the list stays empty but still counts as valid, so Prepare does not try again.
ImageFont::ImageFont(const std::string& descriptorPath, bool batched, double scale)
    : mFontData(new FontData()), mScale(scale) {
    mBatched = batched;
    mFontData->AddRef();
    mFontData->mBatched = batched;
    mFontData->Load(gGraphicsHost, descriptorPath);
    mPointSize = mFontData->mDefaultPointSize;
    GenerateActiveFontLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(const ImageFont& other)
    : Font(other), mFontData(other.mFontData), mPointSize(other.mPointSize), mTags(other.mTags),
      mActiveListValid(other.mActiveListValid), mScale(other.mScale) {
    mFontData->AddRef();
    // A stale list is not worth copying: the copy's flag is stale too, so its first Prepare builds
    // the layers anew.
    if (!mActiveListValid) return;
    for (const ActiveFontLayer& active : other.mActiveLayerList)
        mActiveLayerList.emplace_back(active);
}

ImageFont::~ImageFont() {
    // The active layers point into the font data, and Release may drop its last reference. Left to
    // the member's own destructor, the list would be destroyed only after that.
    mActiveLayerList.clear();
    mFontData->Release();
}

Font* ImageFont::Duplicate() {
    return new ImageFont(*this);
}

void ImageFont::SetPointSize(int pointSize) {
    mPointSize = pointSize;
    // Marking instead of rebuilding lets several changes in a row cost a single rebuild.
    mActiveListValid = false;
}

void ImageFont::SetScale(double scale) {
    mScale = scale;
    mActiveListValid = false;
}

int ImageFont::GetDefaultPointSize() const {
    return mFontData->mDefaultPointSize;
}

bool ImageFont::AddTag(const std::string& name) {
    if (HasTag(name)) return false;
    // Stored in upper case because HasTag and RemoveTag look for the upper-case form, and
    // LayerTakesPart compares tags exactly as they are stored.
    mTags.push_back(UpperCaseString(name));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& name) {
    auto found = std::find(mTags.begin(), mTags.end(), UpperCaseString(name));
    if (found == mTags.end()) return false;
    mTags.erase(found);
    mActiveListValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& name) const {
    return std::find(mTags.begin(), mTags.end(), UpperCaseString(name)) != mTags.end();
}

std::string ImageFont::GetDefine(const std::string& name) {
    const DataElement* define = mFontData->GetDefine(name);
    return define ? DescParser::ElementToString(define) : std::string();
}

void ImageFont::Prepare() {
    if (mActiveListValid) return;
    GenerateActiveFontLayers();
    mActiveListValid = true;
}

// Point size 12 at scale 2 gives 1.0 for a layer made at 24 and 0.5 for one made at 48. A layer
// with point size 0 follows the scale alone, which also keeps the division from a zero divisor.
double ImageFont::LayerFactor(const FontLayer& layer) const {
    if (layer.mPointSize == 0) return mScale;
    return static_cast<double>(mPointSize) * mScale / static_cast<double>(layer.mPointSize);
}

// Both size limits are inclusive, and a maximum of -1 means no upper limit: with limits 10 and 14,
// size 14 takes part and 15 does not. The font must have all of the layer's required tags and none
// of its excluded ones.
bool ImageFont::LayerTakesPart(const FontLayer& layer) const {
    if (mPointSize < layer.mMinPointSize) return false;
    if (layer.mMaxPointSize != -1 && mPointSize > layer.mMaxPointSize) return false;
    for (const std::string& tag : layer.mRequiredTags)
        if (std::find(mTags.begin(), mTags.end(), tag) == mTags.end()) return false;
    for (const std::string& tag : mTags)
        if (std::find(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), tag) !=
            layer.mExcludedTags.end())
            return false;
    return true;
}

char16_t ImageFont::MapKey(char c) const {
    const char16_t key = GlyphKey(c);
    // Only keys below 0x100 index the character map; a higher key is used as it is. The mapped
    // byte goes through GlyphKey again, so the result is a key of the same kind.
    if (key >= 0x100) return key;
    return GlyphKey(static_cast<char>(mFontData->mCharMap[key]));
}

// Rebuilds the list and the font's metrics together from the layers that take part. It leaves
// mActiveListValid alone; whoever calls it sets the flag afterwards.
void ImageFont::GenerateActiveFontLayers() {
    if (!mFontData->mInitialized) return;
    mActiveLayerList.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;
    bool first = true;
    for (FontLayer& layer : mFontData->mFontLayerList) {
        if (!LayerTakesPart(layer)) continue;
        ActiveFontLayer& active = mActiveLayerList.emplace_back(&layer);
        const double factor = LayerFactor(layer);
        // Only an unscaled layer at its own point size borrows the layer's image and rectangles. A
        // factor of 1.0 reached otherwise, such as size 12 at scale 2 for a layer made at 24,
        // still gets a strip.
        if (mScale == 1.0 && (layer.mPointSize == 0 || layer.mPointSize == mPointSize)) {
            active.mImage = layer.mImage;
            for (int page = 0; page < 256; ++page) {
                const CharData* glyphs = layer.GetGlyphPage(page);
                if (!glyphs) continue;
                Rect* rects = active.GetOrCreatePage(page);
                for (int i = 0; i < 256; ++i)
                    rects[i] = glyphs[i].mImageRect;
            }
        } else {
            BuildStrip(active, factor);
        }
        mAscent = std::max(mAscent, Scaled(layer.mAscent, factor));
        mHeight = std::max(mHeight, Scaled(layer.mHeight, factor));
        const int padding = Scaled(layer.mAscentPadding, factor);
        const int lineSpacing = Scaled(layer.mLineSpacingOffset, factor);
        // The first layer sets both values outright. Starting from 0, the minimum of paddings 3
        // and 5 would come out as 0, and the maximum of two negative line spacings would too.
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? lineSpacing : std::max(mLineSpacingOffset, lineSpacing);
        first = false;
    }
}

// Works in two passes: the first lays the scaled glyphs side by side and so finds the strip's
// size, the second draws them into those rectangles. Glyphs 10 and 8 wide at factor 0.5 get x 0
// and 5, in a strip 9 wide.
void ImageFont::BuildStrip(ActiveFontLayer& active, double factor) {
    const FontLayer& layer = *active.mBaseFontLayer;
    int cursor = 0;
    int stripHeight = 0;
    for (int page = 0; page < 256; ++page) {
        const CharData* glyphs = layer.GetGlyphPage(page);
        if (!glyphs) continue;
        Rect* rects = active.GetOrCreatePage(page);
        for (int i = 0; i < 256; ++i) {
            const int width = Scaled(glyphs[i].mImageRect.width, factor);
            const int height = Scaled(glyphs[i].mImageRect.height, factor);
            rects[i] = Rect(cursor, 0, width, height);
            // Adding the truncated width, not the exact one, makes each rectangle begin where the
            // last one ends, so neighbours neither overlap nor leave gaps.
            cursor += width;
            stripHeight = std::max(stripHeight, height);
        }
    }
    Image* strip = new Image(false);
    strip->Create(cursor, stripHeight);
    // Glyphs shorter than the strip leave rows below them unpainted, and those have to be
    // transparent.
    ZeroBits(strip);
    active.mImage = strip;
    active.mOwnsImage = true;
    // By now the layer has its strip and owns it, even when there is nothing to draw into it.
    if (!layer.mImage || strip->mWidth == 0 || strip->mHeight == 0) return;

    // Draws every glyph of the layer through g, calling before(rect) ahead of each.
    auto drawGlyphs = [&](Graphics& g, auto&& before) {
        for (int page = 0; page < 256; ++page) {
            const CharData* glyphs = layer.GetGlyphPage(page);
            if (!glyphs) continue;
            const Rect* rects = active.GetOrCreatePage(page);
            for (int i = 0; i < 256; ++i) {
                const Rect& rect = rects[i];
                // A small glyph can scale down to nothing, such as width 1 at factor 0.5; it keeps
                // an empty rectangle and is not drawn.
                if (rect.width <= 0 || rect.height <= 0) continue;
                before(rect);
                g.StretchDrawImage(rect, glyphs[i].mImageRect, layer.mImage);
            }
        }
    };

    const int maxWidth = gTextureLimits.mMaxWidth;
    const int maxHeight = gTextureLimits.mMaxHeight;
    if (strip->mWidth <= maxWidth && strip->mHeight <= maxHeight) {
        Graphics g(strip);
        drawGlyphs(g, [](const Rect&) {});
        return;
    }
    // The device cannot draw into a strip this large: the glyphs are drawn into a window no
    // larger than a texture, which is copied into the strip whenever it moves on.
    Image window(false);
    window.Create(std::min(maxWidth, strip->mWidth), std::min(maxHeight, strip->mHeight));
    ZeroBits(&window);
    Graphics g(&window);
    Rect view(0, 0, window.mWidth, window.mHeight);
    // Runs ahead of each glyph and moves the window when the glyph would not fit. With a window
    // 2048 wide at 0, a glyph at 2040 and 20 wide ends at 2060, so the window is saved, cleared
    // and moved to 2040. The translation then puts the glyph at the window's left edge. Saving has
    // to come before clearing. The blank columns saved from 2040 on are overwritten by the next
    // copy, since glyphs run from left to right.
    drawGlyphs(g, [&](const Rect& rect) {
        if (Inside(rect, view)) return;
        CopyWindow(&window, strip, view);
        ZeroBits(&window);
        g.mTransX = static_cast<float>(-rect.x);
        g.mTransY = static_cast<float>(-rect.y);
        view.x = rect.x;
        view.y = rect.y;
    });
    // The callback saves a window only when moving on, so the last one is still to be copied.
    // CopyWindow does not report the strip's change itself; one BitsChanged after the final copy
    // covers them all.
    CopyWindow(&window, strip, view);
    strip->BitsChanged();
}

int ImageFont::CharWidth(char c) {
    return CharWidthKern(c, 0);
}

// Takes the widest result among the active layers, and 0 when there are none. Kerning is read from
// the previous character's glyph, so a layer without that glyph adds neither kerning nor spacing.
// A layer lacking c itself counts as 0.
int ImageFont::CharWidthKern(char c, char previous) {
    Prepare();
    const char16_t key = MapKey(c);
    const char16_t previousKey = previous == 0 ? 0 : MapKey(previous);
    bool any = false;
    int widest = 0;
    for (const ActiveFontLayer& active : mActiveLayerList) {
        const FontLayer& layer = *active.mBaseFontLayer;
        const CharData* glyph = layer.GetCharData(key);
        int w = 0;
        int t = 0;
        if (glyph) {
            const double factor = LayerFactor(layer);
            // Glyph width and gap are truncated separately, as in PlaceGlyphs: at 0.5, width 5 and
            // gap 1 give 2 + 0, not 3.
            w = Scaled(glyph->mWidth, factor);
            if (previous != 0) {
                if (const CharData* before = layer.GetCharData(previousKey))
                    t = Scaled(layer.mSpacing + before->GetKerning(key), factor);
            }
        }
        // The flag lets the first layer set the value even when negative kerning takes its sum
        // below 0.
        widest = any ? std::max(widest, w + t) : w + t;
        any = true;
    }
    return widest;
}

int ImageFont::StringWidth(const std::string& text) {
    int width = 0;
    char previous = 0;
    for (char c : text) {
        width += CharWidthKern(c, previous);
        previous = c;
    }
    return width;
}

int ImageFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                          const FRect& clip) {
    int width = 0;
    DrawStringEx(g, x, y, text, color, clip, nullptr, &width);
    return width;
}

// For each character all layers start at the same pen position, and the pen then moves by the
// layer that reaches furthest, so a shadow or outline stays aligned with its glyph. Reads the
// active list without preparing it.
template <class Place> int ImageFont::PlaceGlyphs(int x, int y, const std::string& text, Place&& place) {
    int pen = x;
    bool full = false;
    for (std::size_t i = 0; i < text.size() && !full; ++i) {
        const char16_t key = MapKey(text[i]);
        const char16_t next = i + 1 < text.size() ? MapKey(text[i + 1]) : 0;
        bool placed = false;
        // Below any real position, so a layer whose negative kerning moves the pen backwards still
        // counts.
        int nextPen = INT_MIN;
        for (const ActiveFontLayer& active : mActiveLayerList) {
            const FontLayer& layer = *active.mBaseFontLayer;
            const CharData* glyph = layer.GetCharData(key);
            if (!glyph) continue;
            const double factor = LayerFactor(layer);
            const int kerning = next != 0 ? glyph->GetKerning(next) : 0;
            int gx, gy, advance, gap;
            if (factor == 1.0) {
                gx = pen + layer.mOffsetX + glyph->mOffsetX;
                // y is the baseline: with y 100, layer ascent 20, glyph offset 3 and no layer
                // offset, the glyph's top lands at 83.
                gy = y + layer.mOffsetY - layer.mAscent + glyph->mOffsetY;
                advance = glyph->mWidth;
                gap = next != 0 ? layer.mSpacing + kerning : 0;
            } else {
                // Offsets are summed before scaling so that truncation happens once; at 0.5,
                // offsets 1 and 1 move the glyph by 1, where scaled apart they would be lost.
                gx = pen + Scaled(layer.mOffsetX + glyph->mOffsetX, factor);
                gy = y - Scaled(layer.mAscent - layer.mOffsetY - glyph->mOffsetY, factor);
                advance = Scaled(glyph->mWidth, factor);
                gap = next != 0 ? Scaled(layer.mSpacing + kerning, factor) : 0;
            }
            if (!place(active, *glyph, key, gx, gy)) {
                // Ends both loops. If an earlier layer has already placed this character, the pen
                // still moves past it below.
                full = true;
                break;
            }
            nextPen = std::max(nextPen, pen + advance + gap);
            placed = true;
        }
        // A character without a glyph in any active layer takes no room: the pen stays where it
        // is.
        if (placed) pen = nextPen;
    }
    return pen - x;
}

bool ImageFont::InkBounds(const std::string& text, int x, int y, Rect* bounds) {
    Prepare();
    // The text's own glyphs are its layers at full strength; a fainter one (a shadow) only
    // when there are no others.
    bool strong = false;
    for (const ActiveFontLayer& active : mActiveLayerList)
        strong = strong || active.mBaseFontLayer->mColorMult.a >= 255;
    // Inverted limits, so the first glyph counted sets all four. If none is, left stays above
    // right and the result is an empty rectangle at x, y.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    PlaceGlyphs(x, y, text,
                [&](const ActiveFontLayer& active, const CharData&, char16_t key, int gx, int gy) {
                    const Rect* source = active.GetRect(key);
                    // Returning true skips the glyph but lets placing go on; false would end the
                    // whole text.
                    if ((strong && active.mBaseFontLayer->mColorMult.a < 255) || !source ||
                        source->width <= 0 || source->height <= 0)
                        return true;
                    left = std::min(left, gx);
                    top = std::min(top, gy);
                    right = std::max(right, gx + source->width);
                    bottom = std::max(bottom, gy + source->height);
                    return true;
                });
    *bounds = left <= right ? Rect(left, top, right - left, bottom - top) : Rect(x, y, 0, 0);
    return true;
}

void ImageFont::DrawStringEx(Graphics* g, int x, int y, const std::string& text, const Color& color,
                             const FRect&, std::vector<Rect>* rects, int* width) {
    // The device lock before the font lock, the order of a present that draws a cursor
    // widget's text: the other order would let such a present and text drawn on another
    // thread each wait for the lock the other holds.
    D3DInterface* renderer = gGraphicsHost ? gGraphicsHost->GetRenderer() : nullptr;
    ScopedLock deviceLock(renderer ? &renderer->mDeviceLock : nullptr);
    ScopedLock lock(FontLock());
    GlyphPool& pool = Pool();
    // Only the list ends need resetting. Old records may stay in the pool, because each one is
    // filled in completely before it is linked.
    std::fill_n(pool.mHead, kBucketCount, nullptr);
    std::fill_n(pool.mTail, kBucketCount, nullptr);
    // The outputs are reset ahead of the early return, so a font that did not load reports no
    // rectangles and width 0.
    if (rects) rects->clear();
    if (width) *width = 0;
    if (!mFontData->mInitialized) return;
    Prepare();

    const Color base = Color::Multiply(color, mColor);
    int used = 0;
    const int advance = PlaceGlyphs(
        x, y, text, [&](const ActiveFontLayer& active, const CharData& glyph, char16_t key, int gx, int gy) {
            const FontLayer& layer = *active.mBaseFontLayer;
            // A full pool ends the text here, and the width covers only what was placed. With two
            // layers that both have each glyph, 2048 characters fit.
            if (used == kMaxGlyphRecords) return false;
            GlyphRecord& record = pool.mRecords[used++];
            const Rect* source = active.GetRect(key);
            record.mImage = active.mImage;
            record.mX = gx;
            record.mY = gy;
            record.mSource = source ? *source : Rect();
            record.mDrawMode = layer.mDrawMode;
            record.mColor = GlyphColor(base, layer);
            record.mNext = nullptr;
            // Orders 0 and 0 give the middle bucket 2, and 1 and 1 give 4; 3 and 1 would give 6
            // and are clamped to 4.
            const int bucket = std::clamp(glyph.mOrder + layer.mBaseOrder + 2, 0, kBucketCount - 1);
            if (pool.mTail[bucket])
                pool.mTail[bucket]->mNext = &record;
            else
                pool.mHead[bucket] = &record;
            pool.mTail[bucket] = &record;
            if (rects) rects->push_back(Rect(gx, gy, record.mSource.width, record.mSource.height));
            return true;
        });
    if (width) *width = advance;

    const GraphicsState saved = *g;
    // Read before the loop, because SetDrawMode changes the context's mode with each record, and a
    // later record of mode -1 would otherwise take over its predecessor's.
    const int contextMode = g->GetDrawMode();
    g->SetColorizeImages(true);
    if (mBatched) g->SetBatching(true, 0);
    // Goes bucket by bucket across the whole text, not character by character, so a glyph in a low
    // bucket cannot cover a neighbour's glyph in a higher one.
    for (int bucket = 0; bucket < kBucketCount; ++bucket) {
        for (GlyphRecord* record = pool.mHead[bucket]; record; record = record->mNext) {
            g->SetDrawMode(record->mDrawMode == -1 ? contextMode : record->mDrawMode);
            g->SetColor(record->mColor);
            g->DrawImage(record->mImage, record->mX, record->mY, record->mSource);
        }
        // Each bucket one depth further, so the batch keeps the buckets' order when flushed.
        if (mBatched) g->SetBatching(true, 1);
    }
    // Puts back the caller's state, undoing the colour, draw mode, colorizing and batching set
    // above.
    g->CopyState(saved);
}
