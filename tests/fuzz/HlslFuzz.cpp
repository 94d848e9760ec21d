// The shader compiler over arbitrary text, as a pixel and as a vertex shader; whatever
// compiles is decoded and run over a short run of pixels (or one vertex), and then drawn
// through the software device, whose rasteriser must take any colour, texture coordinate
// or position a program makes (NaN, infinities, points far off the target).
#include "platform/d3d9/D3D9Control.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXShader.h"
#include "platform/d3dx9/ShaderMachine.h"

#include <cstddef>
#include <cstdint>

namespace {

// Stands in for textures when a decoded pixel program is run directly: the colour returned depends
// only on the coordinates and the sampler index. Draws through the device read its bound textures
// instead.
class FlatSampler final : public D3D9Sampler {
public:
    // The coordinates pass through unclamped, so a NaN or infinity reaches the program's
    // arithmetic as a colour. Sampler 8 gives a blue of 0.5.
    void Sample(int sampler, float u, float v, float rgba[4]) const override {
        rgba[0] = u;
        rgba[1] = v;
        rgba[2] = static_cast<float>(sampler) / 16.0f;
        rgba[3] = 1.0f;
    }
    void SampleMany(int sampler, int count, const float* u, const float* v, float (*rgba)[4]) const override {
        for (int k = 0; k < count; ++k)
            Sample(sampler, u[k], v[k], rgba[k]);
    }
};

// One small device for the whole run, with a texture on the first two stages.
struct Device {
    // Stays null when creation fails. The object is built once, so Draw then returns early for
    // every later input.
    IDirect3DDevice9* device = nullptr;

    Device() {
        D3D9SetAdapters({D3D9DefaultAdapter()});
        D3D9SetRenderThreads(1);
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 24;
        p.BackBufferHeight = 16;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = TRUE;
        if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                      &device) != D3D_OK)
            return;
        IDirect3DTexture9* texture = nullptr;
        if (device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) ==
            D3D_OK) {
            D3DLOCKED_RECT locked;
            if (texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
                // Pitch is in bytes, hence the division by 4 to step in 32-bit texels. The
                // unsigned product wraps and gives 16 different values: the first texel is
                // 0x80402010, the second 0x00804020.
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                        static_cast<std::uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x] =
                            0x80402010u * static_cast<std::uint32_t>(x + 4 * y + 1);
                texture->UnlockRect(0);
            }
            device->SetTexture(0, texture);
            device->SetTexture(1, texture);
            // Gives up the creation reference; from here the texture lives on through the two
            // stages it is bound to.
            texture->Release();
        }
        // Source plus target times one minus source alpha, so a program's alpha affects the result
        // as well as its colour.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
};

// The field order must match the FVF set in Draw (position, diffuse, two coordinate pairs), and
// its size is the stride passed with each draw.
struct Vertex {
    float x, y, z;
    DWORD color;
    float u, v, u2, v2;
};

void Draw(const std::uint8_t* data, std::size_t size, const DWORD* words, bool pixel) {
    static Device device;
    IDirect3DDevice9* d = device.device;
    if (!d) return;
    // Constants from the input's first bytes, so programs see more than zeros.
    float constants[8][4] = {};
    // The 32 bytes fill eight registers of four, as signed sixteenths from -8 to 7.9375: 0x18
    // becomes 1.5 and 0xF8 becomes -0.5. A shorter input leaves the rest at zero.
    for (std::size_t i = 0; i < 32 && i < size; ++i)
        constants[i / 4][i % 4] = static_cast<float>(static_cast<std::int8_t>(data[i])) / 16.0f;
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 0xFF8040C0u, 0, 0, 1, 1},
                            {-0.5f, 15.5f, 0, 0x80FFFFFFu, 0, 1, 1, 0},
                            {23.5f, -0.5f, 0, 0x40204080u, 1, 0, 0, 1},
                            {23.5f, 15.5f, 0, 0xFF000000u, 1, 1, 0, 0}};
    d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2);
    if (pixel) {
        IDirect3DPixelShader9* shader = nullptr;
        if (d->CreatePixelShader(words, &shader) != D3D_OK) return;
        d->SetPixelShader(shader);
        d->SetPixelShaderConstantF(0, &constants[0][0], 8);
        d->BeginScene();
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        d->EndScene();
        // The device outlives this input, so the shader is unbound before its release and the next
        // draw doesn't inherit it.
        d->SetPixelShader(nullptr);
        shader->Release();
    } else {
        IDirect3DVertexShader9* shader = nullptr;
        if (d->CreateVertexShader(words, &shader) != D3D_OK) return;
        d->SetVertexShader(shader);
        // A projection onto the target for programs that read one, as the renderer sets it.
        const float projection[4][4] = {
            {2.0f / 24, 0, 0, -1}, {0, -2.0f / 16, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        // One matrix row per register, c0 to c3, for a dot product with the position: x = 23.5
        // gives 23.5 * 2 / 24 - 1, about 0.958. The input's values therefore follow in c4 to c11,
        // while a pixel shader gets them from c0.
        d->SetVertexShaderConstantF(0, &projection[0][0], 4);
        d->SetVertexShaderConstantF(4, &constants[0][0], 8);
        d->BeginScene();
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        d->EndScene();
        d->SetVertexShader(nullptr);
        shader->Release();
    }
}

void Try(const std::uint8_t* data, std::size_t size, const char* profile, const char* entry) {
    const char* text = reinterpret_cast<const char*>(data);
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    const HRESULT hr = D3DXCompileShader(text, static_cast<UINT>(size), nullptr, nullptr, entry, profile, 0,
                                         &code, &errors, &table);
    // Released before the result is tested, so the early return below leaks neither.
    if (errors) errors->Release();
    if (table) table->Release();
    if (FAILED(hr) || !code) return;
    static float constants[256][4];
    const DWORD* words = static_cast<const DWORD*>(code->GetBufferPointer());
    const bool pixel = profile[0] == 'p';
    if (pixel) {
        if (auto program = ShaderMakePixelProgram(words)) {
            D3D9PixelInput in[5] = {};
            // Spreads the first coordinate over 0, 0.25, 0.5, 0.75 and 1, so neighbouring pixels
            // differ.
            for (int k = 0; k < 5; ++k)
                in[k].texcoord[0][0] = 0.25f * static_cast<float>(k);
            float rgba[5][4];
            bool keep[5] = {true, true, true, true, true};
            program->Run(constants, FlatSampler(), in, 5, rgba, keep);
        }
    } else if (auto program = ShaderMakeVertexProgram(words)) {
        D3D9VertexInput in{};
        D3D9VertexOutput out{};
        program->Run(constants, in, out);
    }
    // Runs even when no program was decoded above, so the device's own shader creation gets the
    // same words.
    Draw(data, size, words, pixel);
    // Must come after Draw, because words points into this buffer.
    code->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both compiles use the same text with different entry points; a failure in the first doesn't
    // stop the second.
    Try(data, size, "ps_2_0", "PS");
    Try(data, size, "vs_2_0", "VS");
    return 0;
}
