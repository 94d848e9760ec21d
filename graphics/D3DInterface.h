#pragma once

// The renderer: one per application. It owns the Direct3D object and device, chooses adapter,
// formats and full-screen mode, maps the application's fixed logical screen into the window or
// the display, owns the screen images the widget tree draws into, presents frames, shows the
// custom cursor (as a system cursor or drawn into every frame), keeps the sets of device objects
// that must give up and regain their Direct3D objects when the device is lost, and records every
// failed Direct3D call. All device work of all threads is serialised by its device lock; whoever
// needs both locks takes the device lock first.

#include "base/CriticalSection.h"
#include "base/Fraction.h"
#include "graphics/Color.h"
#include "graphics/DrawState.h"
#include "graphics/ImageInterface.h"
#include "graphics/Rect.h"
#include "platform/d3d9/d3d9.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class Graphics;
class GraphicsHost;
class Image;
class Matrix4;
class ShaderProgram;
class SysFont;

// Results of D3DInterface::Init.
enum D3DResult : int {
    RESULT_OK = 0,
    RESULT_FAIL = 1,                // the back buffer cannot be obtained
    RESULT_DIRECTX_CREATE_FAIL = 2, // too few blend stages, no device, or an empty window
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6, // no adapter offers the formats, or no A8R8G8B8 textures
};

std::string GetD3DResultName(int code);
// False for a success code. A failure stores "name: text" in the registry value
// "Test3D\\RuntimeError" and answers true; callers carry on.
bool CheckD3DError(const char* callName, HRESULT result);
std::string DirectXErrorText(HRESULT result);
// Premultiplied pixels to straight alpha (rounded), as system cursors take them.
void ToStraightAlpha(const std::uint32_t* pixels, std::size_t count, std::uint32_t* out);

// Hot spots of the cursor images shown as system cursors, by image name; filled from the
// configuration. Any other cursor image is drawn by the renderer. Main thread only.
extern std::map<std::string, POINT> gCursorHotSpots;

// Draws the cursor into g, the back buffer, for the cursor position (x, y) in client
// coordinates; the application draws its cursor widget this way.
using CursorDrawer = std::function<void(Graphics* g, int x, int y)>;

class D3DInterface {
public:
    explicit D3DInterface(GraphicsHost* app);
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // Device and display.
    int Init(HWND window, bool windowed, bool stretchToFill);
    void SetupDrawRect(bool stretchToFill);
    // Shows the screen image; false means the device must be re-created (Cleanup, then Init).
    bool Present();
    void PresentFrame(bool drawCursor);
    // Releases every device-dependent object for a re-creation.
    void Cleanup();
    // Releases the renderer's own device objects.
    void Release();
    Image* GetScreenImage() { return mScreenImage; }
    HRESULT CreateRenderTargetSurface(IDirect3DSurface9** surface, int width, int height, D3DFORMAT format);
    // The full-screen mode for a desktop of the given size and refresh rate, from the modes of
    // the display format in the adapter's order; false when there are none to look at.
    static bool ChooseFullScreenMode(const std::vector<D3DDISPLAYMODE>& modes, unsigned int desktopWidth,
                                     unsigned int desktopHeight, unsigned int desktopRefresh, bool anyRefresh,
                                     D3DDISPLAYMODE* chosen);

    // The sets of device objects.
    void AddImage(Image* image);
    void RemoveImage(Image* image);
    void AddSysFont(SysFont* font);
    void RemoveSysFont(SysFont* font);
    void AddShaderProgram(ShaderProgram* program);
    void RemoveShaderProgram(ShaderProgram* program);

    // Cursors. SetCursorImage answers whether the renderer draws the cursor (out: the same).
    bool SetCursorImage(Image* image, bool* software);
    // The drawer draws the cursor into every frame in place of an image; null takes it away.
    void SetCursorDrawer(CursorDrawer drawer);
    // From the cursor thread, without a lock; client coordinates.
    void SetCursorPos(int x, int y);

    // A copy of the screen image, owned by the caller.
    Image* CaptureScreen();
    // Builds the image's texture pieces when missing or stale.
    bool EnsureTextures(Image* image);

    // Drawing into the current render target; the calling image slot holds the device lock.
    void Blt(Image* image, float x, float y, const FRect& source, const Color& color, const DrawState* state);
    void BltMirror(Image* image, float x, float y, const FRect& source, const Color& color,
                   const DrawState* state);
    void StretchBlt(Image* image, const FRect& dest, const FRect& source, const FRect* clip,
                    const Color& color, const DrawState* state, bool mirror);
    void BltRotated(Image* image, float x, float y, const FRect& source, const FRect* clip,
                    const Color& color, const DrawState* state, float angle, float centerX, float centerY);
    void BltMatrix(Image* image, const FRect* clip, const Color& color, const DrawState* state,
                   const FRect& source, const Matrix4& matrix, float x, float y, bool centred);
    void BltWithSecondImage(Image* image, float x, float y, const FRect& source, Image* second,
                            const FRect& secondSource, const Color& color, const DrawState* state,
                            const FRect* clip = nullptr);
    void DrawTriangles(Image* image, const std::vector<BatchQuad>& quads, const DrawState* state);
    void DrawTrianglesTwoTextures(Image* image, Image* second, const std::vector<BatchPairQuad>& quads,
                                  const DrawState* state);
    void BltTrianglesTex(Image* image, const TexturedTriangle* triangles, int count,
                         const Color& defaultColor, const DrawState* state, float x, float y);
    void BltMatrixVertices(Image* image, const FRect* clip, const Color& color, const DrawState* state,
                           const FRect& source, const Matrix4& matrix, int columns, int rows, float x,
                           float y);
    void PolyLine(const std::vector<FloatPoint>& points, const FRect* clip, const Color& color,
                  const DrawState* state);
    void FillRect(const Rect& rect, const Color& color, const DrawState* state);
    void ClearRect(const Rect& rect);
    void PolyFill(const IntPoint* points, int count, const FRect* clip, const Color& color,
                  const DrawState* state, int offsetX, int offsetY);
    void SetupDrawMode(const Image* image, const DrawState* state);
    void SetScissor(const FRect* clip);
    bool PreDraw();
    void EndScene();
    // The device now renders into another surface, which resets its scissor rectangle.
    void RenderTargetChanged() { mScissorKnown = false; }

    // Fields, in their long-standing order.
    GraphicsHost* mApp; // not owned: the application
    CriticalSection mDeviceLock;
    CriticalSection mImageSetLock;
    IDirect3D9* mD3D = nullptr; // owned
    UINT mAdapter = 0;
    IDirect3DDevice9* mDevice = nullptr; // owned
    D3DCAPS9 mCaps{};
    D3DFORMAT mDisplayFormat = D3DFMT_UNKNOWN;
    D3DFORMAT mSurfaceFormat = D3DFMT_A8R8G8B8;
    Image* mBackBufferImage = nullptr;     // owned; wraps the swap chain's back buffer
    Image* mIntermediateImage = nullptr;   // owned; the frame without the drawn cursor
    Image* mScreenImage = nullptr;         // owned; the widget tree draws into it
    Image* mCurrentRenderTarget = nullptr; // not owned
    Image* mScratchImage1 = nullptr;       // owned; for the shader draw modes
    Image* mScratchImage2 = nullptr;       // owned
    unsigned int mDrawBufferWidth = 0;     // client size when windowed, else the logical size
    unsigned int mDrawBufferHeight = 0;
    Fraction mDrawBufferAspect;
    unsigned int mDesktopWidth = 0;
    unsigned int mDesktopHeight = 0;
    Fraction mDesktopAspect;
    unsigned int mDisplayWidth = 0; // the back buffer's size
    unsigned int mDisplayHeight = 0;
    Fraction mDisplayAspect;
    // Full screen in a window the system did not make the display's size: the back buffer is
    // the window's, and the picture is fitted to the window's proportions.
    bool mDisplayIsWindow = false;
    Rect mSourceRect; // (0, 0, logical width, logical height)
    Rect mDestRect;   // where the source lands in the back buffer
    bool mScaled = false;
    bool mScissorOn = false;
    FRect mScissorRect;
    unsigned int mRefreshRate = 60;
    unsigned int mFramePeriod = 16; // milliseconds
    bool mReady = false;
    HWND mWindow = nullptr;
    bool mWindowed = true;
    std::set<Image*> mImageSet;           // guarded by mImageSetLock; not owned
    std::set<SysFont*> mFontSet;          // not owned
    std::set<ShaderProgram*> mProgramSet; // the destructor deletes those still registered
    bool mInScene = false;
    bool mOffsetOrScaled = false;
    std::atomic<int> mCursorX{0}; // written by the cursor thread
    std::atomic<int> mCursorY{0};
    std::atomic<int> mLastCursorX{0}; // read by the cursor thread
    std::atomic<int> mLastCursorY{0};
    Image* mCursorImage = nullptr; // not owned
    CursorDrawer mCursorDrawer;
    bool mSoftwareCursor = false;
    int mHotSpotX = 0;
    int mHotSpotY = 0;
    std::map<Image*, HCURSOR> mCursorCache; // owned cursors
    std::string mErrorDetail;
    DrawState mDrawStateCache;  // mode -1: nothing applied yet
    bool mScissorKnown = false; // the device's scissor rectangle is mScissorRect
    D3DMATRIX mProjection{};    // last set by Image::SetAsRenderTarget; vertex shaders take it

private:
    // The steps of Init, in its order; each answers whether Init may go on.
    bool FindAdapterFormats(bool windowed);
    bool MeasureDisplay(HWND window, bool windowed); // false: no client area yet
    void ChooseDisplayMode(bool windowed);           // the refresh rate, and the full-screen mode
    bool CreateDevice(HWND window, bool windowed);
    bool FitDisplayToWindow(HWND window);
    void SetupDeviceStates();
    void SetupTextureLimits();
    bool CreateScreenImages(); // the back buffer's, the intermediate and the screen image

    void ReleaseDevice();
    void DestroyCursors();
    // A system cursor of the image with the current hot spot; null when it has no pixels.
    HCURSOR MakeSystemCursor(Image* image);
    void ShowSystemCursor(HCURSOR cursor);
};
