// Compiled programs run in lanes (RunLanes, on both widths) against the same programs run
// pixel by pixel (Run): the same floats for every operation the compiler emits, at special
// values, over runs of every length up to a few blocks of lanes.
#include "platform/d3dx9/ShaderMachine.h"

#include "platform/d3dx9/D3DXShader.h"
#include "platform/d3dx9/ShaderCode.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Texels from the coordinates. SampleLanes writes each channel whole before it reads the
// coordinates again for the next, as a sampler may: a program whose channels land on its
// own coordinates must have kept them.
class OrderSampler final : public D3D9Sampler {
public:
    // The one formula behind all three sampling calls, so a difference between two runs cannot
    // come from the texels. Sampler 1 at u = 0.5, v = 0.25 gives 0.5, -0.25, 0.25 and 0.5.
    static float Channel(int sampler, int c, float u, float v) {
        switch (c) {
        case 0:
            return u * 0.5f + v;
        case 1:
            return v - u;
        case 2:
            return static_cast<float>(sampler) / 8.0f + u * v;
        default:
            return 1.0f - u;
        }
    }
    void Sample(int sampler, float u, float v, float rgba[4]) const override {
        for (int c = 0; c < 4; ++c)
            rgba[c] = Channel(sampler, c, u, v);
    }
    void SampleMany(int sampler, int count, const float* u, const float* v, float (*rgba)[4]) const override {
        for (int k = 0; k < count; ++k)
            Sample(sampler, u[k], v[k], rgba[k]);
    }
    void SampleLanes(int sampler, int count, const float* u, const float* v,
                     float* const rgba[4]) const override {
        // A null channel pointer means that the caller does not want that channel, and it is
        // skipped.
        for (int c = 0; c < 4; ++c)
            if (rgba[c])
                for (int k = 0; k < count; ++k)
                    rgba[c][k] = Channel(sampler, c, u[k], v[k]);
    }
};

// Compiles the function PS of `source` for ps_2_0, adds the operations of its varying part to
// `ops` and returns the runnable program. It returns null when compiling fails, and the caller's
// ASSERT stops the test: an ASSERT cannot stand here, since it needs a function that returns void.
std::shared_ptr<const D3D9PixelProgram> Make(const std::string& source, std::set<ShaderOp>* ops) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr,
                                         "PS", "ps_2_0", 0, &code, &errors, nullptr);
    std::string message;
    if (errors) {
        // The text is copied because it lives in the error buffer, which is released before the
        // message is printed.
        message = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    EXPECT_EQ(hr, D3D_OK) << message << source;
    if (hr != D3D_OK) return nullptr;
    const DWORD* words = static_cast<const DWORD*>(code->GetBufferPointer());
    ShaderCode decoded;
    EXPECT_TRUE(DecodeShaderCode(words, false, &decoded));
    for (const ShaderInstr& in : decoded.varyingCode)
        ops->insert(in.op);
    // `words` points into the code buffer, so the program has to be built before that buffer is
    // released.
    auto program = ShaderMakePixelProgram(words);
    code->Release();
    return program;
}

// Component c of pixel k: special values and ordinary ones, in a different order for each
// component so that every pair of them meets.
float InputValue(int k, int c) {
    static const float kValues[] = {0.0f,
                                    -0.0f,
                                    1.0f,
                                    -1.0f,
                                    0.5f,
                                    0.25f,
                                    2.5f,
                                    -3.75f,
                                    1e-40f,
                                    1e30f,
                                    -1e30f,
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN(),
                                    0.3f,
                                    0.7f,
                                    0.999f,
                                    100.0f,
                                    -0.1f};
    constexpr int kCount = sizeof kValues / sizeof kValues[0];
    // Where k + c is a multiple of 3 the value is an ordinary one from -1 to 1 in steps of 0.02.
    // For k = 1, c = 2 it is 59 / 50 - 1 = 0.18.
    if ((k + c) % 3 == 0) return static_cast<float>((k * 37 + c * 11) % 101) / 50.0f - 1.0f;
    // The others walk the table with a step and a start that depend on the component. For k = 1, c
    // = 4 the index is (9 + 20) % 19 = 10, which is -1e30.
    return kValues[(k * (2 * c + 1) + c * 5) % kCount];
}

// Compares bits, so 0 and -0 count as different although == calls them equal. Two NaNs count as
// the same whatever their sign and payload, although == calls them different.
bool Same(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const char* const kGlobals = "sampler2D S0 : register(s0);\nsampler2D S1 : register(s1);\nfloat4 K;\n";

// `body` is the inside of the function PS, where c is the colour and t and u are two texture
// coordinates; `name` labels its failures.
struct Program {
    const char* name;
    const char* body;
};

// Between them every operation of the varying part (checked below).
const Program kPrograms[] = {
    {"arithmetic", "return float4(t.x + u.y, t.y - c.x, t.z * u.w, t.w / u.x) + -c;"},
    {"fused", "return t * u + c - t.yzwx * c.wzyx;"},
    {"rounding", "return float4(floor(t.x), ceil(t.y), trunc(t.z), frac(t.w)) + abs(u) + sign(c);"},
    {"roots and powers", "return float4(sqrt(t.x), rsqrt(t.y), exp(t.z), exp2(t.w)) + float4(log(u.x), "
                         "log2(u.y), pow(u.z, c.x), 0);"},
    {"angles", "return float4(sin(t.x), cos(t.y), tan(t.z), atan2(t.w, u.x)) + "
               "float4(asin(u.y), acos(u.z), atan(u.w), fmod(t.x, u.y));"},
    {"limits", "return float4(min(t.x, u.x), max(t.y, u.y), saturate(t.z), saturate(t.w) + K.x);"},
    {"comparisons", "float4 r = 0; if (t.x < u.x) r.x = 1; if (t.y <= u.y) r.y = 1; if (t.z == u.z) r.z = 1; "
                    "if (t.w != u.w) r.w = 1; if (t.x && u.x || !c.y) r += 0.5; return r;"},
    {"selections", "if (t.x > u.x) return t * K; float4 r = c.x > 0.5 ? u : t * 2; return r;"},
    {"discards", "if (t.x < u.y) discard; clip(t.yz - 0.25); return u;"},
    {"uniform", "return K * 2 + float4(0.25, 0.5, 1, 1);"},
    {"samples over their coordinates",
     "float4 a = tex2D(S0, t.xy); float4 b = tex2D(S1, u.xy + a.xy); return a * b.bgra + tex2D(S0, t.zw).a;"},
    {"the overlay rule", "float4 src = tex2D(S0, t.xy) * c; float4 dst = tex2D(S1, u.xy); float a = src.a; "
                         "float3 s = a > 0 ? src.rgb / a : 0; "
                         "float3 m = dst.rgb < 0.5 ? 2 * s * dst.rgb : 1 - 2 * (1 - s) * (1 - dst.rgb); "
                         "return float4(dst.rgb * (1 - a) + a * m, a + dst.a * (1 - a));"},
};

// The parameter chooses the lane width. That setting outlives a single test, so the earlier one is
// kept and put back.
class ShaderLanes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { mWasWide = D3D9UseWideLanes(GetParam()); }
    void TearDown() override { D3D9UseWideLanes(mWasWide); }

private:
    bool mWasWide = false;
};

// Runs each program over each length, with colours that vary and with one shared colour. RunLanes
// takes the whole run in one call, Run takes it in batches, and then the keep flags and all four
// channels are compared pixel by pixel.
TEST_P(ShaderLanes, GiveExactlyWhatThePixelByPixelRunGives) {
    std::set<ShaderOp> ops;
    float constants[kD3D9ShaderConstants][4] = {};
    constants[0][0] = 0.375f;
    constants[0][1] = -2.0f;
    constants[0][2] = 1.5f;
    constants[0][3] = 0.0f;
    const OrderSampler sampler;
    std::vector<int> lengths;
    // Consecutive lengths leave remainders of many sizes after the last full block of lanes, where
    // a partial block has to be handled.
    for (int n = 1; n <= 70; ++n)
        lengths.push_back(n);
    lengths.push_back(kD3D9PixelBatch);
    lengths.push_back(kD3D9PixelBatch + 37); // more than one batch
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const std::string source =
            std::string(kGlobals) +
            "float4 PS(float4 c : COLOR0, float4 t : TEXCOORD0, float4 u : TEXCOORD1) : "
            "COLOR {\n" +
            p.body + "\n}\n";
        const auto program = Make(source, &ops);
        ASSERT_NE(program, nullptr);
        const unsigned mask = program->InputMask();
        for (const bool shareColour : {false, true}) {
            for (const int n : lengths) {
                SCOPED_TRACE(::testing::Message() << n << " pixels" << (shareColour ? ", one colour" : ""));
                std::vector<std::vector<float>> lanes(kD3D9PixelInputs, std::vector<float>(n));
                std::vector<D3D9PixelInput> pixels(n);
                for (int k = 0; k < n; ++k)
                    for (int c = 0; c < kD3D9PixelInputs; ++c) {
                        // With a shared colour all pixels take the colour of pixel 0, which makes
                        // the claim in `shared` below true.
                        const float value = InputValue(shareColour && c < 4 ? 0 : k, c);
                        lanes[c][k] = value;
                        // Both layouts get the same value: inputs 0 to 3 are the colour, and each
                        // four after them are one texture coordinate. Input 9 goes to
                        // texcoord[1][1].
                        if (c < 4)
                            pixels[k].color[c] = value;
                        else
                            pixels[k].texcoord[(c - 4) / 4][c % 4] = value;
                    }
                const float* input[kD3D9PixelInputs] = {};
                // Only the inputs named by the program's mask get a pointer. The rest stay null,
                // so the mask has to name all that the program reads.
                for (int c = 0; c < kD3D9PixelInputs; ++c)
                    if (mask >> c & 1) input[c] = lanes[c].data();
                // Bits 0 to 3 say that the four colour inputs hold one value over the whole run.
                const unsigned shared = shareColour ? 0xFu : 0u;
                // The fill of -7 lets a pixel that RunLanes leaves unwritten show up as a
                // mismatch.
                std::vector<std::vector<float>> out(4, std::vector<float>(n, -7.0f));
                float* const rgba[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
                // Both runs start with all pixels kept, so a cleared flag can only come from the
                // program.
                std::vector<std::uint8_t> keep(n, 1);
                program->RunLanes(&constants[0], sampler, input, shared, n, rgba, keep.data());

                // Run is given one batch at most, the size of `kept`. A run of kD3D9PixelBatch +
                // 37 pixels takes two calls, the second with 37.
                for (int first = 0; first < n; first += kD3D9PixelBatch) {
                    const int m = std::min(n - first, kD3D9PixelBatch);
                    std::vector<float[4]> expected(m);
                    bool kept[kD3D9PixelBatch];
                    std::fill(kept, kept + m, true);
                    program->Run(&constants[0], sampler, pixels.data() + first, m, expected.data(), kept);
                    for (int k = 0; k < m; ++k) {
                        ASSERT_EQ(keep[first + k] != 0, kept[k]) << "pixel " << first + k;
                        // The colours of discarded pixels are compared as well, so the two runs
                        // must agree on them too.
                        for (int c = 0; c < 4; ++c)
                            ASSERT_TRUE(Same(out[c][first + k], expected[k][c]))
                                << "pixel " << first + k << " channel " << c << ": " << out[c][first + k]
                                << " in lanes, " << expected[k][c] << " pixel by pixel";
                    }
                }
            }
        }
    }
    // The set has gathered operations from all the programs, so this check comes after the loop.
    // It walks the enum by number from Input to MulSubFrom; an operation placed outside that range
    // would not be checked.
    for (int op = static_cast<int>(ShaderOp::Input); op <= static_cast<int>(ShaderOp::MulSubFrom); ++op)
        EXPECT_TRUE(ops.count(static_cast<ShaderOp>(op))) << "no program above has operation " << op;
}

// Bool() runs the test once with false and once with true, and the lambda turns the value into the
// last part of the test's name.
INSTANTIATE_TEST_SUITE_P(Widths, ShaderLanes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Widest" : "Narrower";
                         });

} // namespace
