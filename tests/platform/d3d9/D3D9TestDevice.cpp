/*
 * Provides the fixture the device tests derive from and chooses which span loops they run on. A
 * global environment reads BW_TEST_LOOPS before the tests start and keeps the choice in a static,
 * which SetUp applies again before each test. SetUp then sets the adapters and threads, creates
 * the Direct3D object and calls MakeDevice, and TearDown releases the device before that object.
 * For drawing, Use2D sets the target, projection and states, and DrawQuad hands its four vertices
 * to Draw. Write and Read move pixels by locking surfaces directly.
 */
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include "platform/d3d9/D3D9ShaderHook.h"
#include "platform/d3d9/D3D9Spans.h"

#include <cstdlib>
#include <cstring>

namespace {

const struct {
    D3D9Spans::Loops loops;
    const char* name;
} kLoopNames[] = {
    {D3D9Spans::Loops::Sse2, "sse2"}, {D3D9Spans::Loops::Avx2, "avx2"}, {D3D9Spans::Loops::Avx512, "avx512"}};

// ctest runs the device's tests once more on each loop width narrower than the widest
// (BW_TEST_LOOPS=sse2 or avx2), so that every pixel test also holds on the loops of
// processors without the wider ones. A width this processor lacks skips the whole run.
class LoopsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* chosen = std::getenv("BW_TEST_LOOPS");
        // An unset or empty variable leaves gLoops at its initial value, the widest loops of this
        // processor.
        if (chosen == nullptr || *chosen == 0) return;
        for (const auto& l : kLoopNames) {
            if (std::strcmp(chosen, l.name) != 0) continue;
            // The comparison needs the Loops enumerators to be ordered from narrow to wide.
            // GTEST_SKIP returns from SetUp, so an unsupported width is not stored in gLoops.
            if (l.loops > D3D9Spans::WidestLoops())
                GTEST_SKIP() << "this processor has no " << l.name << " loops";
            gLoops = l.loops;
            D3D9Spans::UseLoops(gLoops);
            return;
        }
        // Reached when no table name matched, so that a misspelt width fails instead of quietly
        // running on the widest loops.
        FAIL() << "BW_TEST_LOOPS is \"" << chosen << "\", not sse2, avx2 or avx512";
    }
    static D3D9Spans::Loops gLoops;
};

D3D9Spans::Loops LoopsEnvironment::gLoops = D3D9Spans::WidestLoops();

// GoogleTest takes ownership of the environment and deletes it, so it must come from new.
// Registering from a namespace-scope initialiser gets it in place before main runs the tests.
[[maybe_unused]] const ::testing::Environment* const kLoopsEnvironment =
    ::testing::AddGlobalTestEnvironment(new LoopsEnvironment);

} // namespace

const char* LoopsName(D3D9Spans::Loops loops) {
    for (const auto& l : kLoopNames)
        if (l.loops == loops) return l.name;
    return "?";
}

void D3D9TestDevice::SetUp() {
    // Applied for each test because some tests switch the loops themselves.
    D3D9Spans::UseLoops(LoopsEnvironment::gLoops);
    // Pixel programs take their wide lanes with the widest loops only.
    D3D9UseWideLanes(LoopsEnvironment::gLoops == D3D9Spans::Loops::Avx512);
    D3D9SetAdapters({D3D9DefaultAdapter()});
    D3D9SetRenderThreads(0);
    mD3D = Direct3DCreate9(D3D_SDK_VERSION);
    // A failure here leaves SetUp at once, so MakeDevice does not call through a null mD3D.
    ASSERT_NE(mD3D, nullptr);
    MakeDevice();
}

void D3D9TestDevice::TearDown() {
    // The device is released before the object that created it. GoogleTest runs TearDown even
    // after a fatal failure in SetUp, hence the null checks here and in ReleaseDevice.
    ReleaseDevice();
    if (mD3D) mD3D->Release();
    mD3D = nullptr;
    D3D9SetAdapters({});
    D3D9SetRenderThreads(0);
}

void D3D9TestDevice::MakeDevice(UINT width, UINT height, DWORD flags) {
    // Lets a test call MakeDevice again for another size or other flags without leaking the
    // fixture's device.
    ReleaseDevice();
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    ASSERT_EQ(mD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, flags | D3DCREATE_MULTITHREADED, &p, &mDevice),
              D3D_OK);
}

void D3D9TestDevice::ReleaseDevice() {
    if (mDevice) mDevice->Release();
    mDevice = nullptr;
}

IDirect3DSurface9* D3D9TestDevice::MakeTarget(UINT width, UINT height, D3DFORMAT format) {
    IDirect3DSurface9* s = nullptr;
    // The lockable flag is FALSE, yet Write and Read lock these targets directly, so the tests
    // rely on the device allowing that.
    EXPECT_EQ(mDevice->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr),
              D3D_OK);
    return s;
}

IDirect3DTexture9* D3D9TestDevice::MakeTexture(UINT width, UINT height, const Pixels& pixels, DWORD usage,
                                               D3DPOOL pool) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(mDevice->CreateTexture(width, height, 1, usage, D3DFMT_A8R8G8B8, pool, &t, nullptr), D3D_OK);
    if (!t) return nullptr;
    // With no pixels given, the texture's contents are left as created.
    if (!pixels.empty()) {
        IDirect3DSurface9* level = nullptr;
        EXPECT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
        Write(level, pixels);
        level->Release();
    }
    return t;
}

void D3D9TestDevice::Write(IDirect3DSurface9* surface, const Pixels& pixels) {
    D3DSURFACE_DESC desc;
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    // The copy below reads exactly Width * Height values, so a vector of another size must stop
    // here.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(desc.Width) * desc.Height);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    // Rows are copied one at a time because Pitch may exceed the row's bytes. Four bytes a pixel
    // are assumed, so only 32-bit formats fit.
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, &pixels[y * desc.Width],
                    desc.Width * 4);
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
}

Pixels D3D9TestDevice::Read(IDirect3DSurface9* surface) {
    D3DSURFACE_DESC desc;
    EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
    // The result is packed without padding: pixel (x, y) is at y * Width + x.
    Pixels out(static_cast<std::size_t>(desc.Width) * desc.Height);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&out[y * desc.Width], static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    EXPECT_EQ(surface->UnlockRect(), D3D_OK);
    return out;
}

std::uint32_t D3D9TestDevice::At(IDirect3DSurface9* surface, int x, int y) {
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    // Reads the whole surface for one pixel, and does not check that (x, y) lies inside it.
    return Read(surface)[static_cast<std::size_t>(y) * desc.Width + x];
}

void D3D9TestDevice::Ortho(int width, int height) {
    D3DMATRIX m{};
    // Vectors are rows, so the translation sits in the fourth row. For a width of 16, x = 0 maps
    // to -1, 8 to 0 and 16 to 1. The negative _22 turns y downwards, so y = 0 is the top.
    m._11 = 2.0f / static_cast<float>(width);
    m._22 = -2.0f / static_cast<float>(height);
    m._33 = 1.0f;
    m._41 = -1.0f;
    m._42 = 1.0f;
    m._44 = 1.0f;
    ASSERT_EQ(mDevice->SetTransform(D3DTS_PROJECTION, &m), D3D_OK);
}

void D3D9TestDevice::Use2D(IDirect3DSurface9* target) {
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    ASSERT_EQ(mDevice->SetRenderTarget(0, target), D3D_OK);
    // Only the projection is set. World and view stay as they are, so a test that changes the view
    // must put the identity back before its next 2D drawing.
    Ortho(static_cast<int>(desc.Width), static_cast<int>(desc.Height));
    for (DWORD s = 0; s < 2; ++s) {
        mDevice->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        mDevice->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    // Stage 0's colour operation and arguments are not set here, so a test that changes them has
    // to restore them itself.
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    mDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    mDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    mDevice->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    // Both textures are unbound, so callers bind theirs after Use2D.
    mDevice->SetTexture(0, nullptr);
    mDevice->SetTexture(1, nullptr);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
}

void D3D9TestDevice::Draw(D3DPRIMITIVETYPE type, const std::vector<TestVertex>& v, UINT primitives) {
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    // A failed draw is recorded without returning, so that EndScene still closes the scene. The
    // caller must pass enough vertices: three for each triangle of a list, the triangle count plus
    // two for a strip.
    EXPECT_EQ(mDevice->DrawPrimitiveUP(type, primitives, v.data(), sizeof(TestVertex)), D3D_OK);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
}

void D3D9TestDevice::DrawQuad(float x0, float y0, float x1, float y1, DWORD color, float u0, float v0,
                              float u1, float v1) {
    // Top left, bottom left, top right, bottom right: the two triangles share the edge from bottom
    // left to top right. Positions are used as given, so a caller who wants texels on pixel
    // centres subtracts the half pixel itself.
    const std::vector<TestVertex> v = {{x0, y0, 0, color, u0, v0},
                                       {x0, y1, 0, color, u0, v1},
                                       {x1, y0, 0, color, u1, v0},
                                       {x1, y1, 0, color, u1, v1}};
    Draw(D3DPT_TRIANGLESTRIP, v, 2);
}
