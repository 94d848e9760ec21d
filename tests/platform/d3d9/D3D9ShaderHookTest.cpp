// The hook the shader stand-in uses: programs made from code, constants, samplers, and
// vertex programs in place of the transforms.
#include "platform/d3d9/D3D9ShaderHook.h"

#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <gtest/gtest.h>

namespace {

// Checks that shader objects come from a loader the test installs, and that the programs it
// returns take over drawing. The tag in the first code word picks the program: the two loader
// functions compare it and return null for other code, which makes shader creation fail. One test
// covers creation, reference counts and constant ranges; the other draws a textured quad through
// both programs and compares pixels. The loader is set without naming a device, so it must be
// installed before a shader is created and is cleared after each test.
constexpr DWORD kPixelTag = 0x50495845, kVertexTag = 0x56455254;

// Inverts the texel of sampler 0 times constant c1, keeping its alpha; discards pixels
// whose texel has a red of 0.
class InvertProgram final : public D3D9PixelProgram {
public:
    void Run(const float (*c)[4], const D3D9Sampler& samplers, const D3D9PixelInput* in, int count,
             float (*rgba)[4], bool* keep) const override {
        // The arrays are sized for one batch, so count must not exceed kD3D9PixelBatch.
        float u[kD3D9PixelBatch] = {}, v[kD3D9PixelBatch] = {}, t[kD3D9PixelBatch][4];
        for (int k = 0; k < count; ++k)
            u[k] = in[k].texcoord[0][0], v[k] = in[k].texcoord[0][1];
        samplers.SampleMany(0, count, u, v, t);
        for (int k = 0; k < count; ++k) {
            // A discarded pixel still gets a colour below; the keep flag alone marks it as not to
            // be written.
            keep[k] = t[k][0] != 0.0f;
            for (int i = 0; i < 3; ++i)
                rgba[k][i] = (1.0f - t[k][i]) * c[1][i];
            rgba[k][3] = t[k][3] * in[k].color[3];
        }
    }
};

// Clip position = (x, y) * c0.xy + c0.zw; passes colour and texture pairs.
class PlaceProgram final : public D3D9VertexProgram {
public:
    void Run(const float (*c)[4], const D3D9VertexInput& in, D3D9VertexOutput& out) const override {
        // With c0 = (0.25, -1, -1, 1), x = 4 gives 4 * 0.25 - 1 = 0, the middle of the target, and
        // y = 2 gives -2 + 1 = -1, its bottom edge.
        out.position[0] = in.position[0] * c[0][0] + c[0][2];
        out.position[1] = in.position[1] * c[0][1] + c[0][3];
        out.position[2] = 0.5f;
        // A w of 1 makes the perspective divide leave x, y and z as they are.
        out.position[3] = 1.0f;
        for (int i = 0; i < 4; ++i)
            out.color[i] = in.color[i];
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < 4; ++i)
                out.texcoord[s][i] = in.texcoord[s][i];
    }
};

std::shared_ptr<const D3D9PixelProgram> LoadPixel(const DWORD* code) {
    return code[0] == kPixelTag ? std::make_shared<InvertProgram>() : nullptr;
}
std::shared_ptr<const D3D9VertexProgram> LoadVertex(const DWORD* code) {
    return code[0] == kVertexTag ? std::make_shared<PlaceProgram>() : nullptr;
}

class D3D9Shaders : public D3D9TestDevice {
protected:
    void TearDown() override {
        // The loader outlives the device's test, so it is emptied here; otherwise the next test
        // would start with one installed.
        D3D9SetShaderLoader({});
        D3D9TestDevice::TearDown();
    }
};

TEST_F(D3D9Shaders, NeedALoaderAndCodeItKnows) {
    const DWORD pixel[] = {kPixelTag}, other[] = {7};
    // A non-null start value proves that a failed creation writes null to the pointer.
    IDirect3DPixelShader9* ps = reinterpret_cast<IDirect3DPixelShader9*>(1);
    EXPECT_EQ(mDevice->CreatePixelShader(pixel, &ps), D3DERR_INVALIDCALL);
    EXPECT_EQ(ps, nullptr);
    D3D9SetShaderLoader({LoadPixel, LoadVertex});
    EXPECT_EQ(mDevice->CreatePixelShader(other, &ps), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->CreatePixelShader(nullptr, &ps), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->CreatePixelShader(pixel, &ps), D3D_OK);
    IDirect3DVertexShader9* vs = nullptr;
    // The code goes to LoadVertex, which does not know the pixel tag and returns null.
    EXPECT_EQ(mDevice->CreateVertexShader(pixel, &vs), D3DERR_INVALIDCALL) << "not a vertex program";
    ASSERT_EQ(mDevice->SetPixelShader(ps), D3D_OK);
    IDirect3DPixelShader9* current = nullptr;
    ASSERT_EQ(mDevice->GetPixelShader(&current), D3D_OK);
    EXPECT_EQ(current, ps);
    current->Release();
    mDevice->SetPixelShader(nullptr);
    // The count reaches 0 because the reference from GetPixelShader was released and unbinding
    // dropped the device's own.
    EXPECT_EQ(ps->Release(), 0u);
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two registers from 255 would also need register 256, so the whole range is refused.
    EXPECT_EQ(mDevice->SetPixelShaderConstantF(255, values, 2), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->SetVertexShaderConstantF(10, values, 2), D3D_OK);
    float back[8] = {};
    ASSERT_EQ(mDevice->GetVertexShaderConstantF(10, back, 2), D3D_OK);
    EXPECT_EQ(back[7], 8.0f);
}

TEST_F(D3D9Shaders, ProgramsReplaceStagesAndTransforms) {
    D3D9SetShaderLoader({LoadPixel, LoadVertex});
    const DWORD pixelCode[] = {kPixelTag}, vertexCode[] = {kVertexTag};
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(mDevice->CreatePixelShader(pixelCode, &ps), D3D_OK);
    ASSERT_EQ(mDevice->CreateVertexShader(vertexCode, &vs), D3D_OK);
    IDirect3DSurface9* target = MakeTarget(8, 2);
    Use2D(target);
    // With blending off, the texel of alpha 0x80 reaches the target as computed.
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    IDirect3DTexture9* t = MakeTexture(4, 1, {0xFF102030u, 0xFF00FFFFu, 0x80FF8040u, 0xFFFFFFFFu});
    mDevice->SetTexture(0, t);
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    mDevice->SetPixelShader(ps);
    mDevice->SetVertexShader(vs);
    const float place[4] = {0.25f, -1.0f, -1.0f, 1.0f}; // x 0..8 to -1..1, y 0..2 to 1..-1
    const float tint[4] = {1.0f, 0.25f, 1.0f, 1.0f};
    mDevice->SetVertexShaderConstantF(0, place, 1);
    mDevice->SetPixelShaderConstantF(1, tint, 1);
    // The projection is ignored: the vertex program places the quad over the left half.
    const D3DMATRIX zero{};
    // An all-zero projection would collapse the quad if the transforms still took part.
    mDevice->SetTransform(D3DTS_PROJECTION, &zero);
    DrawQuad(0, 0, 4, 2, 0xFFFFFFFFu, 0, 0, 1, 1);
    const Pixels out = Read(target);
    // First pixel: red 255 - 0x10 = 0xEF, green (255 - 0x20) * 0.25 = 55.75, rounded to 0x38, blue
    // 255 - 0x30 = 0xCF. The second texel has no red, so its pixel is discarded and keeps the
    // target's 0.
    const Pixels expected = {0xFFEF38CFu, 0u, 0x800020BFu, 0xFF000000u};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out[y * 8 + x], expected[x]) << x << ", " << y;
        for (int x = 4; x < 8; ++x)
            EXPECT_EQ(out[y * 8 + x], 0u);
    }
    mDevice->SetPixelShader(nullptr);
    mDevice->SetVertexShader(nullptr);
    mDevice->SetTexture(0, nullptr);
    ps->Release();
    vs->Release();
    t->Release();
    target->Release();
}

} // namespace
