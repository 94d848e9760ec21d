/*
 * Turns distance functions, glyph bitmaps and masks into per-pixel coverage and composites colours
 * through it into a canvas. FillShape and FillMask work out coverage for a pixel and hand it to
 * Blend, which takes straight-alpha colours and stores them multiplied by alpha; shadows first go
 * through a blurred mask and then FillMask. Draw and Transformed work on stored pixels, which are
 * already multiplied, and ToImage divides the alpha out again at the end. Shapes and paints are
 * sampled at pixel centres, hence the 0.5 added to coordinates.
 */
#include "tools/imagegen/Canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

// The channels are not multiplied by the alpha here; Blend does that. Hex(0xFF8000, 0.5) gives r
// 1, g 128/255 = 0.502, b 0, a 0.5.
Rgba Hex(unsigned rgb, double a) {
    return Rgba{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

Rgba Mix(const Rgba& from, const Rgba& to, double t) {
    // Clamping makes gradients hold their end colours beyond their range instead of running past
    // them.
    t = Clamp01(t);
    return Rgba{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                from.a + (to.a - from.a) * t};
}

double Clamp01(double v) {
    // fmax returns the other operand for a NaN, so a NaN comes out as 0.
    return std::fmin(1.0, std::fmax(0.0, v));
}

double Smoothstep(double edge0, double edge1, double v) {
    const double t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

double SdCircle(double x, double y, double cx, double cy, double radius) {
    return std::hypot(x - cx, y - cy) - radius;
}

// For rx = ry = r the formula reduces to the exact circle distance: at distance d from the centre,
// k = d / r and gradient = d / r², which gives d - r. At the centre itself the gradient is 0, so
// the shorter half axis stands in for the division.
double SdEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    // Scaled circle distance, corrected by the gradient's length: close enough near the edge.
    const double nx = (x - cx) / rx, ny = (y - cy) / ry;
    const double k = std::hypot(nx, ny);
    const double gradient = std::hypot(nx / rx, ny / ry);
    return gradient > 0 ? (k - 1.0) * k / gradient : -std::min(rx, ry);
}

double SdRoundBox(double x, double y, double cx, double cy, double hw, double hh, double radius) {
    // Measures against a box shrunk by radius, which the last subtraction grows back with round
    // corners. With hw = 10 and radius = 2, a point 13 to the right of the centre has qx = 5, so
    // the distance is 5 - 2 = 3. Inside the shrunk box both values are negative, and the larger
    // one, the nearest side, counts.
    const double qx = std::fabs(x - cx) - (hw - radius), qy = std::fabs(y - cy) - (hh - radius);
    return std::hypot(std::fmax(qx, 0.0), std::fmax(qy, 0.0)) + std::fmin(std::fmax(qx, qy), 0.0) - radius;
}

double SdCapsule(double x, double y, double ax, double ay, double bx, double by, double radius) {
    const double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const double len = dx * dx + dy * dy;
    // The position of the nearest point along the segment, held to 0..1 so that the ends are
    // round. A segment of no length becomes a circle about a.
    const double h = len > 0 ? Clamp01((px * dx + py * dy) / len) : 0.0;
    return std::hypot(px - dx * h, py - dy * h) - radius;
}

// Takes the distance to the nearest edge and finds the sign by counting the edges crossed by a ray
// to the right, so either winding order works. An empty list never enters the loop and returns
// 1e30, far outside.
double SdPolygon(double x, double y, const std::vector<double>& p) {
    const size_t n = p.size() / 2;
    double d = 1e30;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
        const double ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
        const double len = ex * ex + ey * ey;
        const double h = len > 0 ? Clamp01((wx * ex + wy * ey) / len) : 0.0;
        d = std::fmin(d, std::hypot(wx - ex * h, wy - ey * h));
        // One end counts as strictly below y and the other does not, so a vertex shared by two
        // edges is not counted twice, and a horizontal edge is skipped before its zero height
        // could be divided by.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside ? -d : d;
}

TextFace::TextFace(const std::string& fontFile) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    // Stored before the face is opened, so the destructor releases the library even when the font
    // fails to load.
    mLibrary = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) == 0) mFace = face;
}

TextFace::~TextFace() {
    // The face goes first, since closing the library also destroys the faces it still owns.
    if (mFace) FT_Done_Face(static_cast<FT_Face>(mFace));
    if (mLibrary) FT_Done_FreeType(static_cast<FT_Library>(mLibrary));
}

TextMask TextFace::Render(const std::string& text, int pixels, int tracking) const {
    TextMask out;
    if (!mFace) return out;
    const FT_Face face = static_cast<FT_Face>(mFace);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    // FreeType's metrics are in 1/64 pixel, so the shift by 6 leaves whole pixels.
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descent = static_cast<int>(-face->size->metrics.descender >> 6);
    struct Placed {
        int x, y, w, h;
        std::vector<uint8_t> bits;
    };
    std::vector<Placed> placed;
    int pen = 0, minX = 0, maxX = 0;
    FT_UInt previous = 0;
    // Each byte is looked up as a character code of its own, so codes run from 0 to 255; unsigned
    // keeps the upper half from turning negative.
    for (unsigned char c : text) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector delta{};
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
            pen += static_cast<int>(delta.x >> 6);
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        Placed p{pen + slot->bitmap_left,
                 ascent - slot->bitmap_top,
                 static_cast<int>(slot->bitmap.width),
                 static_cast<int>(slot->bitmap.rows),
                 {}};
        // The bits are copied because the next FT_Load_Glyph reuses the slot. Rows are stepped by
        // pitch, which may be wider than the glyph, and stored tightly at p.w.
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                p.bits.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x + p.w);
        placed.push_back(std::move(p));
        // Adding 32 rounds to the nearest pixel: an advance of 672, or 10.5 pixels, gives 704 >> 6
        // = 11.
        pen += static_cast<int>((slot->advance.x + 32) >> 6) + tracking;
        previous = index;
    }
    // Each placed glyph added tracking after itself, so the last one's is taken off: three letters
    // have two gaps.
    out.advance = pen - tracking;
    out.baseline = ascent;
    // A first letter reaching left of the pen makes minX negative, and the mask widens to hold it.
    // Since minX and maxX span all glyphs, tx below stays within the row; only rows need a check.
    out.mask.width = std::max(maxX, out.advance) - minX;
    out.mask.height = ascent + descent;
    out.mask.value.assign(size_t(out.mask.width * out.mask.height), 0.0f);
    for (const Placed& p : placed)
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const int tx = p.x - minX + x, ty = p.y + y;
                if (ty < 0 || ty >= out.mask.height) continue;
                float& v = out.mask.value[size_t(ty * out.mask.width + tx)];
                // Neighbouring glyphs may overlap, so their coverage adds up, capped at full.
                v = std::min(1.0f, v + p.bits[size_t(y * p.w + x)] / 255.0f);
            }
    return out;
}

// The zeros are spelled out because a default Rgba is opaque black.
Canvas::Canvas(int width, int height)
    : mWidth(width), mHeight(height), mPixels(size_t(width * height), Rgba{0, 0, 0, 0}) {}

void Canvas::Blend(int x, int y, const Rgba& color, double coverage) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || coverage <= 0) return;
    // White with alpha 0.5 at coverage 0.5 gives a = 0.25, stored over an empty pixel as 0.25 in
    // all four channels. Pixels off the canvas have already been dropped, so callers need not
    // clip.
    const double a = Clamp01(color.a * coverage);
    Rgba& d = mPixels[size_t(y * mWidth + x)];
    d.r = color.r * a + d.r * (1 - a);
    d.g = color.g * a + d.g * (1 - a);
    d.b = color.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
}

void Canvas::Fill(const Paint& paint) {
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
            Blend(x, y, paint(x + 0.5, y + 0.5), 1.0);
}

Mask Canvas::Rasterize(const Shape& shape) const {
    Mask mask{mWidth, mHeight, std::vector<float>(size_t(mWidth * mHeight), 0.0f)};
    // Coverage falls from 1 to 0 as the distance goes from -0.5 to 0.5: on the edge it is 0.5, at
    // 0.2 outside it is 0.3. This relies on the shape's distances being in pixels.
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
            mask.value[size_t(y * mWidth + x)] = static_cast<float>(Clamp01(0.5 - shape(x + 0.5, y + 0.5)));
    return mask;
}

void Canvas::FillShape(const Shape& shape, const Paint& paint) {
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) {
            const double coverage = Clamp01(0.5 - shape(x + 0.5, y + 0.5));
            if (coverage > 0) Blend(x, y, paint(x + 0.5, y + 0.5), coverage);
        }
}

void Canvas::FillMask(const Mask& mask, int x0, int y0, const Paint& paint) {
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const float coverage = mask.value[size_t(y * mask.width + x)];
            // The paint receives canvas coordinates, so a gradient stays in place wherever the
            // mask is put.
            if (coverage > 0) Blend(x0 + x, y0 + y, paint(x0 + x + 0.5, y0 + y + 0.5), coverage);
        }
}

void Canvas::Shadow(const Shape& shape, double dx, double dy, double radius, const Rgba& color) {
    // Only the part of the shape on the canvas casts a shadow, and the offset is rounded because
    // masks sit on whole pixels.
    ShadowMask(Rasterize(shape), static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)), radius,
               color);
}

void Canvas::ShadowMask(const Mask& mask, int x, int y, double radius, const Rgba& color) {
    int margin = 0;
    const Mask soft = Blurred(mask, radius, &margin);
    // The blurred mask is larger by margin on each side, so it starts that much further up and
    // left to stay centred on the original.
    FillMask(soft, x - margin, y - margin, [&](double, double) { return color; });
}

void Canvas::Draw(const Canvas& other, int x0, int y0) {
    for (int y = 0; y < other.mHeight; ++y)
        for (int x = 0; x < other.mWidth; ++x) {
            const Rgba& s = other.mPixels[size_t(y * other.mWidth + x)];
            const int tx = x0 + x, ty = y0 + y;
            if (tx < 0 || ty < 0 || tx >= mWidth || ty >= mHeight || s.a <= 0) continue;
            Rgba& d = mPixels[size_t(ty * mWidth + tx)];
            // Unlike in Blend, the source colour is already multiplied by its alpha and must not
            // be multiplied again.
            d.r = s.r + d.r * (1 - s.a);
            d.g = s.g + d.g * (1 - s.a);
            d.b = s.b + d.b * (1 - s.a);
            d.a = s.a + d.a * (1 - s.a);
        }
}

Canvas Canvas::Transformed(double degrees, double cx, double cy, double sx, double sy) const {
    Canvas out(mWidth, mHeight);
    const double angle = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= mWidth || y >= mHeight ? Rgba{0, 0, 0, 0}
                                                             : mPixels[size_t(y * mWidth + x)];
    };
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) {
            // Back from the destination pixel into the source.
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            // The inverse rotation comes first, then the division by the scale, so the picture is
            // scaled along its own axes and then turned, clockwise for positive degrees as y runs
            // down. Neither scale may be 0. The final -0.5 goes from pixel centres back to
            // indices.
            const double ux = (c * px + s * py) / sx + cx - 0.5, uy = (-s * px + c * py) / sy + cy - 0.5;
            // floor, not a plain cast, keeps the fractions in 0..1 left of the origin: -0.3 gives
            // index -1 and fraction 0.7. Neighbours outside count as transparent, so the borders
            // fade out.
            const int ix = static_cast<int>(std::floor(ux)), iy = static_cast<int>(std::floor(uy));
            const double fx = ux - ix, fy = uy - iy;
            const Rgba top = Mix(at(ix, iy), at(ix + 1, iy), fx),
                       bottom = Mix(at(ix, iy + 1), at(ix + 1, iy + 1), fx);
            out.mPixels[size_t(y * mWidth + x)] = Mix(top, bottom, fy);
        }
    return out;
}

std::unique_ptr<ImageData> Canvas::ToImage() const {
    auto image = std::make_unique<ImageData>();
    image->Create(mWidth, mHeight);
    auto channel = [](double v) { return uint32_t(std::lround(Clamp01(v) * 255.0)); };
    for (int i = 0; i < mWidth * mHeight; ++i) {
        const Rgba& p = mPixels[size_t(i)];
        const double a = Clamp01(p.a);
        const uint32_t alpha = channel(a);
        // Straight alpha for the writers; a fully transparent pixel stays black.
        const double k = a > 0 ? 1.0 / a : 0.0;
        // Packed with alpha in the top byte, then red, green and blue. A stored red of 0.25 at
        // alpha 0.5 becomes 0.5, written as 128.
        image->Bits()[i] = alpha << 24 | channel(p.r * k) << 16 | channel(p.g * k) << 8 | channel(p.b * k);
    }
    return image;
}

namespace {

// Averages each row or column over 2 * radius + 1 pixels with a running sum, so the cost per pixel
// does not grow with the radius. Pixels beyond the ends count as 0 but the divisor stays the same,
// which fades the edges. Results go to a second buffer because the sum still subtracts original
// values.
void BoxPass(std::vector<float>& v, int width, int height, int radius, bool horizontal) {
    if (radius <= 0) return;
    std::vector<float> out(v.size(), 0.0f);
    const int lines = horizontal ? height : width, length = horizontal ? width : height;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float& {
            return horizontal ? v[size_t(line * width + i)] : v[size_t(i * width + line)];
        };
        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length) sum += at(i);
        for (int i = 0; i < length; ++i) {
            const size_t index = horizontal ? size_t(line * width + i) : size_t(i * width + line);
            out[index] = sum * scale;
            // Moves the window on by one: with radius 2 at i = 5 the sum holds 3 to 7, then 8 is
            // added and 3 taken away.
            if (i + radius + 1 < length) sum += at(i + radius + 1);
            if (i - radius >= 0) sum -= at(i - radius);
        }
    }
    v.swap(out);
}

} // namespace

Mask Blurred(const Mask& mask, double radius, int* margin) {
    // Three box passes per axis of this size come close to a gaussian of the radius.
    const int box = std::max(0, static_cast<int>(std::lround(radius * 0.58)));
    *margin = 3 * box + 1;
    Mask out{mask.width + 2 * *margin, mask.height + 2 * *margin, {}};
    out.value.assign(size_t(out.width * out.height), 0.0f);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            out.value[size_t((y + *margin) * out.width + x + *margin)] =
                mask.value[size_t(y * mask.width + x)];
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(out.value, out.width, out.height, box, true);
        BoxPass(out.value, out.width, out.height, box, false);
    }
    return out;
}

// Each result is the strongest mask value within a disc round the pixel. The result is larger by
// ceil(radius) on every side, so it must be placed that much further up and left to line up with
// the original.
Mask Dilated(const Mask& mask, double radius) {
    const int r = static_cast<int>(std::ceil(radius));
    Mask out{mask.width + 2 * r, mask.height + 2 * r, {}};
    out.value.assign(size_t(out.width * out.height), 0.0f);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float best = 0.0f;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const double d = std::hypot(dx, dy);
                    if (d > radius + 0.5) continue;
                    // Softens the disc's rim over one pixel: with radius 2, a neighbour at
                    // distance 1 counts fully and one at distance 2 by half.
                    const float weight = static_cast<float>(Clamp01(radius + 0.5 - d));
                    best = std::max(best, mask.At(x - r + dx, y - r + dy) * weight);
                }
            out.value[size_t(y * out.width + x)] = best;
        }
    return out;
}
