#include "graphics/SysFont.h"

#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsHost.h"
#include "graphics/Image.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kFixedPixelsPerInch = 96;

// Toward zero, as the text rectangle is made; values no surface can reach are held at a
// bound instead of overflowing.
LONG Truncated(float value) {
    if (std::isnan(value)) return 0;
    return static_cast<LONG>(std::clamp(value, -1073741824.0f, 1073741824.0f));
}

INT TextLength(const std::string& text) {
    return static_cast<INT>(std::min<size_t>(text.size(), INT_MAX));
}

} // namespace

SysFont::SysFont(GraphicsHost* app, const std::string& face, int pointSize)
    : mApp(app), mFaceName(face), mBold(false), mItalic(false) {
    Create(pointSize, 0, false);
}

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline)
    : mApp(gGraphicsHost), mFaceName(face), mBold(bold), mItalic(italic) {
    Create(pointSize, kFixedPixelsPerInch, underline);
}

SysFont::SysFont(const SysFont& other)
    : Font(), mApp(other.mApp), mDropShadow(other.mDropShadow), mFaceName(other.mFaceName),
      mBold(other.mBold), mItalic(other.mItalic) {
    LOGFONTA description{};
    if (other.mGdiFont && GetObjectA(other.mGdiFont, sizeof description, &description) > 0)
        mGdiFont = CreateFontIndirectA(&description);
    mHeight = other.mHeight;
    mAscent = other.mAscent;
    mColor = other.mColor;
    D3DInterface* renderer = Renderer();
    ScopedLock lock(renderer ? &renderer->mDeviceLock : nullptr);
    mD3DXFont = other.mD3DXFont;
    mD3DXDevice = other.mD3DXDevice;
    if (mD3DXFont) mD3DXFont->AddRef();
    if (renderer) renderer->AddSysFont(this);
}

SysFont::~SysFont() {
    D3DInterface* renderer = Renderer();
    ScopedLock lock(renderer ? &renderer->mDeviceLock : nullptr);
    ReleaseD3DXFont();
    if (mGdiFont) DeleteObject(mGdiFont);
    mGdiFont = nullptr;
    if (renderer) renderer->RemoveSysFont(this);
}

// pixelsPerInch 0: the window's.
void SysFont::Create(int pointSize, int pixelsPerInch, bool underline) {
    HWND window = mApp ? mApp->GetMainWindow() : nullptr;
    HDC dc = GetDC(window);
    if (pixelsPerInch == 0) pixelsPerInch = dc ? GetDeviceCaps(dc, LOGPIXELSY) : kFixedPixelsPerInch;
    const int pixels = MulDiv(pointSize, pixelsPerInch, 72);
    // Negative: a character height, as GDI reads it.
    mGdiFont = CreateFontA(pixels == INT_MIN ? INT_MAX : -pixels, 0, 0, 0, mBold ? FW_BOLD : FW_NORMAL,
                           mItalic ? 1 : 0, underline ? 1 : 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, mFaceName.c_str());
    if (dc && mGdiFont) {
        HGDIOBJ old = SelectObject(dc, mGdiFont);
        TEXTMETRICA metrics{};
        if (GetTextMetricsA(dc, &metrics)) {
            mAscent = metrics.tmAscent;
            mHeight = metrics.tmHeight;
        }
        SelectObject(dc, old);
    }
    if (dc) ReleaseDC(window, dc);
    if (D3DInterface* renderer = Renderer()) renderer->AddSysFont(this);
}

// A font that outlives its application reaches no renderer.
D3DInterface* SysFont::Renderer() const {
    return mApp && mApp == gGraphicsHost ? mApp->GetRenderer() : nullptr;
}

Font* SysFont::Duplicate() {
    return new SysFont(*this);
}

void SysFont::EnsureD3DXFont() {
    if (ID3DXFont* font = AcquireD3DXFont(Renderer())) font->Release();
}

void SysFont::ReleaseD3DXFont() {
    if (mD3DXFont) mD3DXFont->Release();
    mD3DXFont = nullptr;
    mD3DXDevice = nullptr;
}

ID3DXFont* SysFont::AcquireD3DXFont(D3DInterface* renderer) {
    if (!renderer) return nullptr;
    // Measuring runs on loader threads too, while the main thread may drop or draw with the
    // font: the pointer is only touched under the lock, and each user holds a reference.
    ScopedLock lock(renderer->mDeviceLock);
    IDirect3DDevice9* device = renderer->mDevice;
    if (mD3DXFont && mD3DXDevice != device) ReleaseD3DXFont();
    if (!mD3DXFont && device) {
        // Also a font made before the renderer existed must give its D3DX font up with the device.
        renderer->AddSysFont(this);
        ID3DXFont* font = nullptr;
        const HRESULT result =
            D3DXCreateFont(device, mHeight, 0, mBold ? FW_BOLD : FW_NORMAL, 0, mItalic ? TRUE : FALSE,
                           DEFAULT_CHARSET, OUT_TT_PRECIS, DEFAULT_QUALITY, 0, mFaceName.c_str(), &font);
        if (!CheckD3DError("D3DXCreateFont", result) && font) {
            mD3DXFont = font;
            mD3DXDevice = device;
        } else if (font) {
            font->Release();
        }
    }
    if (mD3DXFont) mD3DXFont->AddRef();
    return mD3DXFont;
}

int SysFont::StringWidth(const std::string& text) {
    ID3DXFont* font = AcquireD3DXFont(Renderer());
    if (!font) return 0;
    RECT rect{0, 0, 0, 0};
    font->DrawText(nullptr, text.c_str(), TextLength(text), &rect, DT_CALCRECT, 0);
    font->Release();
    return rect.right;
}

int SysFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                        const FRect& clip) {
    if (!g || text.empty()) return 0;
    Image* image = dynamic_cast<Image*>(g->mDestination);
    D3DInterface* renderer = Renderer();
    if (!image || !renderer || image->mRenderer != renderer || !image->GetSurface()) return 0;

    ScopedLock lock(renderer->mDeviceLock);
    if (!renderer->mReady || !image->SetAsRenderTarget()) return 0;
    renderer->SetupDrawMode(nullptr, &g->mDrawState);
    ID3DXFont* font = AcquireD3DXFont(renderer);
    if (!font) return 0;
    const D3DCOLOR drawColor = Color::Multiply(color, mColor).ToInt();
    renderer->SetScissor(&clip);

    // y names the baseline; the text is cut at the clip's right and bottom edges, the scissor
    // takes care of its left and top.
    RECT rect{Truncated(g->mTransX + static_cast<float>(x)),
              Truncated(g->mTransY + static_cast<float>(y) - static_cast<float>(mAscent) + 1.0f),
              Truncated(clip.x + clip.width), Truncated(clip.y + clip.height)};
    if (mDropShadow) {
        RECT shadow{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
        // Black with the text's own alpha, so that fading text takes its shadow along.
        font->DrawText(nullptr, text.c_str(), TextLength(text), &shadow, DT_LEFT | DT_TOP,
                       drawColor & 0xFF000000u);
    }
    font->DrawText(nullptr, text.c_str(), TextLength(text), &rect, DT_LEFT | DT_TOP, drawColor);
    font->Release();
    image->SetDrawnInto();
    return 0;
}
