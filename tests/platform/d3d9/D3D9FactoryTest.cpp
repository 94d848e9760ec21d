// The Direct3D object: adapters, modes, format checks, caps and device creation.
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <SDL.h>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Builds made-up display adapters and checks what the Direct3D 9 object says about them: mode
// lists, format and device type answers, caps, and which device creations it refuses. A test fills
// in D3D9Adapter values, installs them with D3D9SetAdapters and then calls Direct3DCreate9, so the
// object finds the model in place. The adapter list outlives a test, which is why the D3D9Factory
// fixture empties it afterwards. The last test starts from a ready device instead and follows the
// reference counts of its back buffer and a texture past the device's own end.
D3D9Adapter Adapter(UINT w, UINT h, UINT hz, std::vector<D3DDISPLAYMODE> modes) {
    D3D9Adapter a = D3D9DefaultAdapter();
    a.currentMode = {w, h, hz, D3DFMT_X8R8G8B8};
    a.modes = std::move(modes);
    return a;
}

// A set of parameters that CreateDevice accepts as it stands. The fields not set here stay zero:
// no window, no multisampling, no depth buffer, the default interval. With no window to take a
// size from, the width and height must be given.
D3DPRESENT_PARAMETERS Windowed(UINT w, UINT h) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = w;
    p.BackBufferHeight = h;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    return p;
}

class D3D9Factory : public ::testing::Test {
protected:
    // googletest runs this even when an ASSERT has left the test early, so a model never leaks
    // into the next test.
    void TearDown() override { D3D9SetAdapters({}); }
};

TEST_F(D3D9Factory, RefusesOtherSdkVersions) {
    // D3D_SDK_VERSION is 32, so 31 is a near miss and must give null, not an object.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // AddRef and Release return the new count. Creation leaves 1, so the calls go 2, 1, 0, and the
    // last one ends the object.
    EXPECT_EQ(d3d->AddRef(), 2u);
    EXPECT_EQ(d3d->Release(), 1u);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(D3D9Factory, ReportsTheAdapterModel) {
    D3D9Adapter second =
        Adapter(1920, 1200, 59, {{1024, 768, 60, D3DFMT_X8R8G8B8}, {1920, 1200, 59, D3DFMT_X8R8G8B8}});
    // Separates two failures checked below: adapter 1 exists but cannot tell its current mode
    // (D3DERR_NOTAVAILABLE), while index 2 is past the end of the list (D3DERR_INVALIDCALL).
    second.currentModeFails = true;
    D3D9SetAdapters({Adapter(1280, 720, 120, {{1280, 720, 120, D3DFMT_X8R8G8B8}}), second});
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_EQ(d3d->GetAdapterCount(), 2u);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1280u);
    EXPECT_EQ(mode.RefreshRate, 120u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(2, &mode), D3DERR_INVALIDCALL);
    // Modes are counted per format: both of the second adapter's modes are X8R8G8B8, so that
    // format gives 2 and R5G6B5 gives 0. Valid mode indices are then 0 and 1, and 2 is refused
    // below.
    EXPECT_EQ(d3d->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 2u);
    EXPECT_EQ(d3d->GetAdapterModeCount(1, D3DFMT_R5G6B5), 0u);
    ASSERT_EQ(d3d->EnumAdapterModes(1, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1920u);
    EXPECT_EQ(mode.Height, 1200u);
    EXPECT_EQ(d3d->EnumAdapterModes(1, D3DFMT_X8R8G8B8, 2, &mode), D3DERR_INVALIDCALL);
    d3d->Release();
}

TEST_F(D3D9Factory, AdaptersComeFromSdlsDisplaysWithoutAModel) {
    D3D9SetAdapters({});
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION); // starts SDL's video while it lives
    // The SDL display calls that follow need the video subsystem running, so the test stops here
    // if creation did not start it.
    ASSERT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    ASSERT_EQ(d3d->GetAdapterCount(), static_cast<UINT>(SDL_GetNumVideoDisplays()));
    SDL_DisplayMode current;
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &current), 0);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, static_cast<UINT>(current.w));
    EXPECT_EQ(mode.Height, static_cast<UINT>(current.h));
    // SDL gives a refresh rate of 0 when it does not know it; the adapter must then report 60.
    EXPECT_EQ(mode.RefreshRate, current.refresh_rate > 0 ? static_cast<UINT>(current.refresh_rate) : 60u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    // Every mode SDL lists, once, smallest first; the current one among them.
    const UINT count = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    ASSERT_GE(count, 1u);
    // The count may be lower than SDL's, because SDL can list one size several times in different
    // pixel formats. The max keeps the bound at 1 when SDL lists nothing or returns a negative
    // error.
    EXPECT_LE(count, static_cast<UINT>(std::max(1, SDL_GetNumDisplayModes(0))));
    bool listed = false;
    D3DDISPLAYMODE previous{};
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE m{};
        ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &m), D3D_OK);
        // Compares sizes alone, so a listed mode with another refresh rate counts as a match.
        listed = listed || (m.Width == mode.Width && m.Height == mode.Height);
        if (i > 0) {
            // Width decides first, then height: 1024 x 768 may follow 800 x 600. Equal sizes pass,
            // since they can differ in refresh rate.
            EXPECT_TRUE(m.Width > previous.Width ||
                        (m.Width == previous.Width && m.Height >= previous.Height));
        }
        previous = m;
    }
    EXPECT_TRUE(listed);
    d3d->Release();
}

TEST_F(D3D9Factory, ChecksDeviceTypesAndFormats) {
    D3D9Adapter noAlpha = D3D9DefaultAdapter();
    // Adapter 1 can make resources in X8R8G8B8 alone, so the same A8R8G8B8 question gets a yes
    // from adapter 0 and a no from adapter 1.
    noAlpha.resourceFormats = {D3DFMT_X8R8G8B8};
    D3D9SetAdapters({D3D9DefaultAdapter(), noAlpha});
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    const D3DFORMAT x8 = D3DFMT_X8R8G8B8, a8 = D3DFMT_A8R8G8B8;
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, x8, x8, TRUE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, x8, x8, FALSE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, x8, x8, TRUE), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceType(2, D3DDEVTYPE_HAL, x8, x8, TRUE), D3DERR_INVALIDCALL);
    // The type stands before the usage here, but CheckDeviceFormat takes the usage first; keep the
    // swap in the call when adding rows.
    struct Case {
        UINT adapter;
        D3DRESOURCETYPE type;
        DWORD usage;
        D3DFORMAT format;
        HRESULT expected;
    } cases[] = {
        {0, D3DRTYPE_SURFACE, 0, a8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DUSAGE_RENDERTARGET, a8, D3D_OK},
        {0, D3DRTYPE_SURFACE, 0, D3DFMT_A4R4G4B4, D3DERR_NOTAVAILABLE},
        {1, D3DRTYPE_SURFACE, 0, a8, D3DERR_NOTAVAILABLE},
        {1, D3DRTYPE_TEXTURE, 0, x8, D3D_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d3d->CheckDeviceFormat(c.adapter, D3DDEVTYPE_HAL, x8, c.usage, c.type, c.format),
                  c.expected)
            << "adapter " << c.adapter << " format " << c.format;
    // A8R8G8B8 surfaces passed on this adapter above; here the 16-bit display format alone makes
    // the answer no.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, 0, D3DRTYPE_SURFACE, a8),
              D3DERR_NOTAVAILABLE);
    d3d->Release();
}

// Follows one set of caps through three places: the Direct3D object reports them, the device
// reports them, and CreateTexture enforces them.
TEST_F(D3D9Factory, CapsAreTheModelsAndLimitTextures) {
    D3D9Adapter a = D3D9DefaultAdapter();
    a.caps.TextureCaps = D3DPTEXTURECAPS_POW2;
    a.caps.MaxTextureWidth = a.caps.MaxTextureHeight = 2048;
    a.caps.MaxTextureAspectRatio = 8;
    a.caps.MaxTextureBlendStages = 1;
    D3D9SetAdapters({a});
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(caps.MaxTextureBlendStages, 1u);
    EXPECT_EQ(caps.TextureCaps, D3DPTEXTURECAPS_POW2);
    // Asked of the untouched default adapter. The version macros put the major number above the
    // minor one, so >= compares versions in the right order.
    EXPECT_GE(D3D9DefaultAdapter().caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    EXPECT_GE(D3D9DefaultAdapter().caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
    D3DPRESENT_PARAMETERS p = Windowed(32, 32);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
              D3D_OK);
    D3DCAPS9 deviceCaps{};
    ASSERT_EQ(device->GetDeviceCaps(&deviceCaps), D3D_OK);
    EXPECT_EQ(deviceCaps.MaxTextureAspectRatio, 8u);
    // Rows around the limits set above. 2048 x 256 has a ratio of exactly 8 and passes; 2048 x 128
    // has 16 and fails. 4096 is too wide, 300 is no power of two, and 0 is no size.
    struct Case {
        UINT w, h;
        HRESULT expected;
    } cases[] = {{256, 256, D3D_OK},
                 {2048, 256, D3D_OK},
                 {4096, 256, D3DERR_INVALIDCALL},
                 {300, 256, D3DERR_INVALIDCALL},
                 {2048, 128, D3DERR_INVALIDCALL},
                 {0, 64, D3DERR_INVALIDCALL}};
    for (const Case& c : cases) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(c.w, c.h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
                  c.expected)
            << c.w << " x " << c.h;
        EXPECT_EQ(t != nullptr, c.expected == D3D_OK);
        if (t) t->Release();
    }
    device->Release();
    d3d->Release();
}

TEST_F(D3D9Factory, DeviceCreationRefusesWhatItCannotDo) {
    D3D9Adapter noHardware = D3D9DefaultAdapter();
    // Clears the hardware transform and lighting bit with the rest, so hardware vertex processing
    // must fail on adapter 1 though the same flags work on adapter 0.
    noHardware.caps.DevCaps = 0;
    D3D9SetAdapters({D3D9DefaultAdapter(), noHardware});
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    struct Case {
        const char* name;
        UINT adapter;
        DWORD flags;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*change)(D3DPRESENT_PARAMETERS&);
        HRESULT expected;
    } cases[] = {
        {"software", 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING, [](D3DPRESENT_PARAMETERS&) {}, D3D_OK},
        {"hardware", 0, D3DCREATE_HARDWARE_VERTEXPROCESSING, [](D3DPRESENT_PARAMETERS&) {}, D3D_OK},
        {"no processing flag", 0, D3DCREATE_MULTITHREADED, [](D3DPRESENT_PARAMETERS&) {}, D3DERR_INVALIDCALL},
        {"two processing flags", 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS&) {}, D3DERR_INVALIDCALL},
        {"hardware without the caps", 1, D3DCREATE_HARDWARE_VERTEXPROCESSING, [](D3DPRESENT_PARAMETERS&) {},
         D3DERR_INVALIDCALL},
        {"multisampling", 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(2); },
         D3DERR_INVALIDCALL},
        {"depth buffer", 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS& p) { p.EnableAutoDepthStencil = TRUE; }, D3DERR_NOTAVAILABLE},
        {"interval", 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS& p) { p.PresentationInterval = 7; }, D3DERR_INVALIDCALL},
        {"format", 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_A4R4G4B4; }, D3DERR_INVALIDCALL},
        {"no size, no window", 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = 0; }, D3DERR_INVALIDCALL},
        {"full screen, listed mode", 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS& p) {
             // Full screen needs a mode the adapter lists, so the size changes along with the
             // flag. The next row clears the flag alone and is refused for its 40 x 30.
             p.Windowed = FALSE;
             p.BackBufferWidth = 1280;
             p.BackBufferHeight = 720;
         },
         D3D_OK},
        {"full screen, unknown mode", 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS& p) { p.Windowed = FALSE; }, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // Fresh for each case: a row's change must not reach the next, and CreateDevice can write
        // sizes back into the structure.
        D3DPRESENT_PARAMETERS p = Windowed(40, 30);
        c.change(p);
        // Starts as something other than null, so the check below passes for a refused case only
        // if CreateDevice itself wrote null.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
        EXPECT_EQ(d3d->CreateDevice(c.adapter, D3DDEVTYPE_HAL, nullptr, c.flags, &p, &device), c.expected)
            << c.name;
        EXPECT_EQ(device != nullptr, c.expected == D3D_OK) << c.name;
        if (device) device->Release();
    }
    d3d->Release();
}

class D3D9Objects : public D3D9TestDevice {};

TEST_F(D3D9Objects, CountReferencesAndOutliveTheDevice) {
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);

    IDirect3DTexture9* texture = MakeTexture(8, 4, {});
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 3u); // the level shares the texture's count
    // Releasing through the level lowers the same count. It was 1 from MakeTexture, 2 with the
    // level and 3 after AddRef; now it goes to 2 and then 1, which is the reference given up at
    // the end.
    EXPECT_EQ(level->Release(), 2u);
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(texture->GetSurfaceLevel(1, &level), D3DERR_INVALIDCALL);

    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(back->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, mDevice);
    // GetDevice hands out a reference. Kept, it would hold the device alive past ReleaseDevice,
    // and the refused GetDevice further down would not be reached in the state it tests.
    owner->Release();
    IDirect3D9* d3d = nullptr;
    ASSERT_EQ(mDevice->GetDirect3D(&d3d), D3D_OK);
    EXPECT_EQ(d3d, mD3D);
    d3d->Release();

    ReleaseDevice();
    // The resources stay usable; only the way back to the device is gone.
    EXPECT_EQ(back->GetDevice(&owner), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    // Zero shows that the test held the last reference, so the device kept none on its back buffer
    // when it went.
    EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
}

} // namespace
