#pragma once

// A system font: its metrics come from a GDI font made at construction, and it measures and
// draws through a D3DX font on the application's renderer. The D3DX font is made on first
// use, shared with reference counts between copies, and dropped whenever the renderer gives
// up its device objects; the next measure or draw makes it again.

#include "graphics/Font.h"
#include "platform/d3dx9/D3DXFont.h"

#include <string>

class D3DInterface;
class GraphicsHost;

class SysFont : public Font {
public:
    // Scaled by the vertical pixels per inch of the application window's device context.
    SysFont(GraphicsHost* app, const std::string& face, int pointSize);
    // For the process-wide application, at a fixed 96 pixels per inch.
    SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline);
    // A GDI font of its own, the D3DX font shared; ascent padding, line spacing offset and the
    // batched flag start at their defaults.
    SysFont(const SysFont& other);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    // 0 when no D3DX font can be made (no renderer or device, or no font file).
    int StringWidth(const std::string& text) override;
    // y is the baseline; the text is cut at the clip. Nothing is drawn unless g's destination
    // is an image of the application's renderer.
    int DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                   const FRect& clip) override;
    Font* Duplicate() override;

    void EnsureD3DXFont();
    // Under the renderer's device lock: the renderer calls it on every font it holds when it
    // drops its device objects.
    void ReleaseD3DXFont();

    HFONT mGdiFont = nullptr;       // owned
    ID3DXFont* mD3DXFont = nullptr; // one reference; guarded by the renderer's device lock
    GraphicsHost* mApp;             // not owned
    bool mDropShadow = false;       // a copy one pixel right and down, drawn first in black
    std::string mFaceName;
    bool mBold;
    bool mItalic;

private:
    void Create(int pointSize, int pixelsPerInch, bool underline);
    D3DInterface* Renderer() const;
    // The D3DX font for the renderer's current device, made when missing, with one reference
    // for the caller; null when none can be made.
    ID3DXFont* AcquireD3DXFont(D3DInterface* renderer);

    // The device mD3DXFont was made on (the font holds a reference to it): a font of another
    // renderer or of a device that went without a clean-up is made again.
    IDirect3DDevice9* mD3DXDevice = nullptr;
};
