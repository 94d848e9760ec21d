/*
 * Lets tests see what a Graphics sends on, without a device. Each slot that RecordingImage
 * overrides appends one SlotCall through Add and then fills in the arguments it was given, and
 * TakeCalls hands the list over and starts a new one. FixedFont keeps its own list of the strings
 * it was asked to draw, and also paints them with FillRect on the context it receives, so text
 * shows up in the destination's record as well. ExpectRect compares clips and source rectangles.
 */
#pragma once

// Test doubles for the drawing context: a destination that records what reaches its drawing
// slots, and a fixed-width font that draws every glyph as a filled block.

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageInterface.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// One call that reached a drawing slot.
struct SlotCall {
    // Holds the name of the slot that was called. Fields the slot does not supply keep their
    // defaults, so check this before reading the rest.
    std::string slot;
    // Both image pointers are borrowed; the record does not keep the images alive.
    Image* image = nullptr;
    Image* second = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    FRect source;
    // For the two-image slots this is the second image's source, but StretchBlt stores its
    // destination rectangle here.
    FRect secondSource;
    FRect clip;
    bool hasClip = false;
    Rect rect;
    Color color;
    // A null state leaves this at its default, so a call without a state cannot be told from one
    // with a default state.
    DrawState state;
    std::vector<BatchQuad> quads;
    std::vector<BatchPairQuad> pairQuads;
    std::vector<FloatPoint> points;
};

class RecordingImage : public ImageInterface {
public:
    // The size matters although nothing is painted: a Graphics over this image starts with a clip
    // of exactly this rectangle.
    RecordingImage(int width, int height) {
        mWidth = width;
        mHeight = height;
    }

    // Swapping leaves the record empty, so each call returns only what arrived since the previous
    // one. Tests also call it just to discard earlier draws.
    std::vector<SlotCall> TakeCalls() {
        std::vector<SlotCall> out;
        out.swap(mCalls);
        return out;
    }

    void FillRect(const Rect& rect, const Color& color, const DrawState* state) override {
        SlotCall& c = Add("FillRect", nullptr, state);
        c.rect = rect;
        c.color = color;
    }
    void PolyLine(const std::vector<FloatPoint>& points, const FRect* clip, const Color& color,
                  const DrawState* state) override {
        SlotCall& c = Add("PolyLine", nullptr, state);
        c.points = points;
        // The clip comes as a pointer here and may be null, unlike in the slots that take it by
        // reference and so always record one.
        SetClip(c, clip);
        c.color = color;
    }
    void Blt(Image* image, float x, float y, const FRect& source, const Color& color,
             const DrawState* state) override {
        // This slot has no clip parameter, so hasClip stays false.
        SlotCall& c = Add("Blt", image, state);
        Place(c, x, y, source, color);
    }
    void BltF(Image* image, float x, float y, const FRect& source, const FRect& clip, const Color& color,
              const DrawState* state) override {
        SlotCall& c = Add("BltF", image, state);
        Place(c, x, y, source, color);
        SetClip(c, &clip);
    }
    void StretchBlt(Image* image, const FRect& dest, const FRect& source, const FRect& clip,
                    const Color& color, const DrawState* state) override {
        SlotCall& c = Add("StretchBlt", image, state);
        Place(c, dest.x, dest.y, source, color);
        // x and y hold only the destination's corner; its size can be read from here alone.
        c.secondSource = dest;
        SetClip(c, &clip);
    }
    // The matrix is left unnamed and is not recorded, so a test can check that this slot was
    // chosen, and its position, source and clip, but not the transform.
    void BltMatrix(Image* image, float x, float y, const Matrix4&, const FRect& clip, const Color& color,
                   const DrawState* state, const FRect& source) override {
        SlotCall& c = Add("BltMatrix", image, state);
        Place(c, x, y, source, color);
        SetClip(c, &clip);
    }
    void BltWithSecondImage(Image* image, float x, float y, const FRect& source, Image* second,
                            const FRect& secondSource, const Color& color, const DrawState* state) override {
        SlotCall& c = Add("BltWithSecondImage", image, state);
        Place(c, x, y, source, color);
        c.second = second;
        c.secondSource = secondSource;
    }
    void BltWithSecondImageClipped(Image* image, float x, float y, const FRect& source, const FRect& clip,
                                   Image* second, const FRect& secondSource, const Color& color,
                                   const DrawState* state) override {
        SlotCall& c = Add("BltWithSecondImageClipped", image, state);
        Place(c, x, y, source, color);
        SetClip(c, &clip);
        c.second = second;
        c.secondSource = secondSource;
    }
    void DrawTriangles(Image* image, const std::vector<BatchQuad>& quads, const DrawState* state) override {
        // The quads are copied, so the record stays valid when the caller clears or refills its
        // batch.
        Add("DrawTriangles", image, state).quads = quads;
    }
    void DrawTrianglesTwoTextures(Image* image, Image* second, const std::vector<BatchPairQuad>& quads,
                                  const DrawState* state) override {
        SlotCall& c = Add("DrawTrianglesTwoTextures", image, state);
        c.second = second;
        c.pairQuads = quads;
    }
    void BltMatrixVertices(Image* image, const Matrix4&, const FRect& source, int, int, const FRect& clip,
                           const Color& color, const DrawState* state, float x, float y) override {
        SlotCall& c = Add("BltMatrixVertices", image, state);
        Place(c, x, y, source, color);
        SetClip(c, &clip);
    }

private:
    // The returned reference points into the vector and holds only until the next call is added,
    // so a slot must finish with it before returning.
    SlotCall& Add(const char* slot, Image* image, const DrawState* state) {
        SlotCall& c = mCalls.emplace_back();
        c.slot = slot;
        c.image = image;
        if (state != nullptr) c.state = *state;
        return c;
    }
    static void Place(SlotCall& c, float x, float y, const FRect& source, const Color& color) {
        c.x = x;
        c.y = y;
        c.source = source;
        c.color = color;
    }
    static void SetClip(SlotCall& c, const FRect* clip) {
        c.hasClip = clip != nullptr;
        if (clip != nullptr) c.clip = *clip;
    }

    std::vector<SlotCall> mCalls;
};

// Every glyph is kWidth pixels wide (kWideGlyph five times that; a line feed has no width) and
// is drawn as a block from the ascent line down to the descent, in the drawing colour times the
// font's colour.
class FixedFont : public Font {
public:
    static constexpr int kWidth = 10;
    static constexpr char kWideGlyph = 'W';

    // The defaulted comparison lets a test match whole vectors of drawn lines at once.
    struct Drawn {
        int x;
        int y;
        std::string text;
        bool operator==(const Drawn&) const = default;
    };

    // A block starts 10 above the baseline and is 14 high, so it reaches 4 below it. The text
    // tests derive their expected positions from these figures, so changing one shifts them all.
    FixedFont() {
        mAscent = 10;
        mAscentPadding = 2;
        mHeight = 14;
        mLineSpacingOffset = 2;
    }

    int StringWidth(const std::string& text) override {
        int width = 0;
        for (char c : text)
            width += CharWidth(c);
        return width;
    }
    int CharWidth(char c) override {
        if (c == '\n') return 0;
        return c == kWideGlyph ? 5 * kWidth : kWidth;
    }
    // Returns the advance, not the painted width: blanks move the pen by 10 without a block, and a
    // line feed does neither. Painting through the context applies its translation and clip.
    int DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                   const FRect&) override {
        // Noted before any glyph is looked at, so an empty string still counts as a line drawn.
        // The position is the one passed in, before the context's translation.
        mDrawn.push_back({x, y, text});
        const Color saved = g->GetColor();
        g->SetColor(Color::Multiply(color, mColor));
        int pen = x;
        for (char c : text) {
            const int w = CharWidth(c);
            if (w > 0 && c != ' ') g->FillRect(pen, y - mAscent, w, mHeight);
            pen += w;
        }
        // The context's colour is put back, or the font's colour would be multiplied in again with
        // the next string.
        g->SetColor(saved);
        return pen - x;
    }
    // The caller owns the copy, which also carries the lines noted so far.
    Font* Duplicate() override { return new FixedFont(*this); }

    // Only ever grows here; a test that draws repeatedly has to clear it in between.
    std::vector<Drawn> mDrawn;
};

// A rectangle equals (x, y, w, h).
inline void ExpectRect(const FRect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}
