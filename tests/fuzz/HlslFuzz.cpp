// The shader compiler over arbitrary text, as a pixel and as a vertex shader; whatever
// compiles is decoded and run over a short run of pixels (or one vertex).
#include "platform/d3dx9/D3DXShader.h"
#include "platform/d3dx9/ShaderMachine.h"

#include <cstddef>
#include <cstdint>

namespace {

class FlatSampler final : public D3D9Sampler {
public:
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

void Try(const char* text, std::size_t size, const char* profile, const char* entry) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    const HRESULT hr = D3DXCompileShader(text, static_cast<UINT>(size), nullptr, nullptr, entry, profile, 0,
                                         &code, &errors, &table);
    if (errors) errors->Release();
    if (table) table->Release();
    if (FAILED(hr) || !code) return;
    static float constants[256][4];
    const DWORD* words = static_cast<const DWORD*>(code->GetBufferPointer());
    if (profile[0] == 'p') {
        if (auto program = ShaderMakePixelProgram(words)) {
            D3D9PixelInput in[5] = {};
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
    code->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    Try(text, size, "ps_2_0", "PS");
    Try(text, size, "vs_2_0", "VS");
    return 0;
}
