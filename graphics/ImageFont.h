#pragma once

// The bitmap font: glyphs are rectangles of images described by a font descriptor. The point
// size, a scale and a set of tags choose which of the descriptor's layers take part; text is
// measured glyph by glyph with kerning and drawn layer over layer in five draw-order buckets.
//
// Fonts are made on the loading thread and used on the main thread. Drawing holds the
// renderer's device lock and then the process-wide font lock (the glyph records are shared by
// every font), the one order of the two locks everywhere; measuring takes neither.
// A descriptor that fails to load gives a font without layers: it measures 0 and draws nothing.

#include "graphics/ActiveFontLayer.h"
#include "graphics/Font.h"

#include <list>
#include <string>
#include <vector>

class FontData;

class ImageFont : public Font {
public:
    typedef std::list<ActiveFontLayer> ActiveFontLayerList;

    ImageFont(const std::string& descriptorPath, bool batched = false, double scale = 1.0);
    // Shares the font data; the active layers (rescaled strips too) are copied when valid.
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int StringWidth(const std::string& text) override;
    int CharWidth(char c) override;
    // The advance of c after previous (0: none), kerning and layer spacing included.
    int CharWidthKern(char c, char previous) override;
    // Returns the width drawn. The clip is not used: the context's own clip applies.
    int DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                   const FRect& clip) override;
    Font* Duplicate() override;
    // The glyphs of the layers at full strength (a shadow left out while there are others).
    bool InkBounds(const std::string& text, int x, int y, Rect* bounds) override;

    virtual void GenerateActiveFontLayers();
    // rects (when given) receives the placed glyphs' rectangles in placing order, width (when
    // given) the advance of the whole text.
    virtual void DrawStringEx(Graphics* g, int x, int y, const std::string& text, const Color& color,
                              const FRect& clip, std::vector<Rect>* rects, int* width);
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize() const { return mPointSize; }
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize() const;
    // Tags are case-insensitive; AddTag is false when the tag is there already, RemoveTag when
    // it is not.
    virtual bool AddTag(const std::string& name);
    virtual bool RemoveTag(const std::string& name);
    virtual bool HasTag(const std::string& name) const;
    // The descriptor's define of that name as text, "" when there is none.
    virtual std::string GetDefine(const std::string& name);
    // Rebuilds the active layers after a change of point size, scale or tags. The metric
    // getters do not call it, so they lag behind such a change until the next measure or draw.
    virtual void Prepare();

    FontData* mFontData; // one reference held; shared with duplicates
    int mPointSize = 0;
    std::vector<std::string> mTags; // upper case
    bool mActiveListValid = false;
    ActiveFontLayerList mActiveLayerList; // in the descriptor's layer order
    double mScale = 1.0;

private:
    // Places each glyph of each layer as drawing does, calling place(active layer, glyph, key,
    // x, y) until it answers false; returns the advance of what was placed.
    template <class Place> int PlaceGlyphs(int x, int y, const std::string& text, Place&& place);
    // Point size and scale relative to the layer's own point size.
    double LayerFactor(const FontLayer& layer) const;
    bool LayerTakesPart(const FontLayer& layer) const;
    void BuildStrip(ActiveFontLayer& active, double factor);
    // The glyph key of a text byte after the character map.
    char16_t MapKey(char c) const;
};
