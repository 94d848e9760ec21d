#pragma once

// A picture being drawn by imagegen: premultiplied floating-point RGBA, painted with shapes
// given as signed distances (negative inside, one pixel of soft edge), gradients given as
// functions of the position, text through FreeType, and blurred shadows. Converted to
// straight-alpha ImageData for the PNG and JPEG writers. Everything is computed, nothing read,
// so the same code gives the same bytes.

#include "graphics/ImageData.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with an alpha.
Rgba Hex(unsigned rgb, double a = 1.0);
Rgba Mix(const Rgba& from, const Rgba& to, double t);

double Clamp01(double v);
double Smoothstep(double edge0, double edge1, double v);

// Signed distances (pixels) of the shapes the pictures are made of.
double SdCircle(double x, double y, double cx, double cy, double radius);
double SdEllipse(double x, double y, double cx, double cy, double rx, double ry);
// A box of half sizes hw, hh with corners rounded by radius.
double SdRoundBox(double x, double y, double cx, double cy, double hw, double hh, double radius);
// A stroke from (ax, ay) to (bx, by) with round ends.
double SdCapsule(double x, double y, double ax, double ay, double bx, double by, double radius);
// A closed polygon given as x0, y0, x1, y1, ...
double SdPolygon(double x, double y, const std::vector<double>& points);

// A coverage mask: one value 0..1 per pixel, with the mask's own size and its position.
struct Mask {
    int width = 0, height = 0;
    std::vector<float> value;
    float At(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : value[size_t(y * width + x)];
    }
};

// Text rendered by FreeType into a mask; baseline is the row of the baseline, advance the
// pen's travel.
struct TextMask {
    Mask mask;
    int baseline = 0;
    int advance = 0;
};

// A font file opened once for all the text of a run.
class TextFace {
public:
    explicit TextFace(const std::string& fontFile);
    ~TextFace();
    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    bool IsOpen() const { return mFace != nullptr; }
    // The text at the pixel size, with its letters spaced by tracking pixels; empty when the
    // face did not open.
    TextMask Render(const std::string& text, int pixels, int tracking = 0) const;

private:
    void* mLibrary = nullptr; // FT_Library
    void* mFace = nullptr;    // FT_Face
};

class Canvas {
public:
    using Paint = std::function<Rgba(double x, double y)>;
    using Shape = std::function<double(double x, double y)>;

    Canvas(int width, int height);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // Paints every pixel with the paint, over what is there.
    void Fill(const Paint& paint);
    // Paints the inside of the shape, with a soft edge of one pixel.
    void FillShape(const Shape& shape, const Paint& paint);
    // Paints through a coverage mask placed at (x, y).
    void FillMask(const Mask& mask, int x, int y, const Paint& paint);
    // A soft shadow of the shape: its coverage blurred by radius, at an offset, in the colour.
    void Shadow(const Shape& shape, double dx, double dy, double radius, const Rgba& color);
    void ShadowMask(const Mask& mask, int x, int y, double radius, const Rgba& color);

    // Draws another canvas over this one with its top left at (x, y).
    void Draw(const Canvas& other, int x, int y);
    // This canvas turned by degrees about (cx, cy) and scaled by (sx, sy) around that point,
    // sampled with bilinear filtering; the size stays.
    Canvas Transformed(double degrees, double cx, double cy, double sx = 1.0, double sy = 1.0) const;

    std::unique_ptr<ImageData> ToImage() const;

private:
    void Blend(int x, int y, const Rgba& color, double coverage);
    Mask Rasterize(const Shape& shape) const;

    int mWidth, mHeight;
    std::vector<Rgba> mPixels; // premultiplied
};

// A mask blurred by a gaussian of the radius (two passes of a box per axis), grown by the
// blur so nothing is cut off; the growth is returned in margin.
Mask Blurred(const Mask& mask, double radius, int* margin);
// A mask grown outward by the radius (for outlines).
Mask Dilated(const Mask& mask, double radius);
