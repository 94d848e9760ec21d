// The HLSL compiler, its constant table and the programs it makes: accepted snippets run
// over a few pixels and compared with the same arithmetic written here in C++, rejected
// snippets with their message, and the rules of the constant table.
#include "platform/d3dx9/D3DXShader.h"

#include "platform/d3dx9/ShaderMachine.h"
#include "tests/platform/d3dx9/D3DXTestDevice.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Rgba = std::array<float, 4>;

// Result of one compilation. It owns one reference to the code and one to the table, and copying
// is disabled because two owners would release them twice. The result starts as E_FAIL, so an
// object that was never compiled does not look like a success.
struct Compiled {
    HRESULT hr = E_FAIL;
    std::string errors;
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;

    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() {
        if (code) code->Release();
        if (table) table->Release();
    }
    // Valid only after a successful compilation, since code stays null otherwise. The pointer
    // lives no longer than this object.
    const DWORD* Words() const { return static_cast<const DWORD*>(code->GetBufferPointer()); }
};

// Compiles with no macros, no include handler and no flags. The target must be a fresh object,
// because the output pointers are overwritten without releasing earlier ones.
void Compile(Compiled& out, const std::string& source, const char* profile = "ps_2_0",
             const char* entry = "PS") {
    ID3DXBuffer* errors = nullptr;
    // The length is passed explicitly, so the source may hold arbitrary bytes and needs no
    // terminator.
    out.hr = D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, entry,
                               profile, 0, &out.code, &errors, &out.table);
    // The message is copied into the string before its buffer is released. When there is no buffer
    // the string stays empty, which the accepted snippets check for.
    if (errors) {
        out.errors = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
}

// A texel every test can compute: (u, v, sampler / 8, 1 - u * v).
Rgba Texel(int sampler, float u, float v) {
    // Each component depends on a different part of the lookup, so a wrong sampler index or
    // swapped coordinates show up in the result. Dividing by 8 is exact in floating point.
    return {u, v, static_cast<float>(sampler) / 8.0f, 1.0f - u * v};
}

// Stands in for real textures by computing texels from their coordinates, which lets the expected
// side call the same Texel function.
class TestSampler final : public D3D9Sampler {
public:
    void Sample(int sampler, float u, float v, float rgba[4]) const override {
        const Rgba t = Texel(sampler, u, v);
        std::memcpy(rgba, t.data(), sizeof t);
    }
    // Goes through Sample for each texel, so a program gets the same values whether it looks up
    // one at a time or many at once.
    void SampleMany(int sampler, int count, const float* u, const float* v, float (*rgba)[4]) const override {
        for (int k = 0; k < count; ++k)
            Sample(sampler, u[k], v[k], rgba[k]);
    }
};

// Pixels that take both sides of the branches below.
std::vector<D3D9PixelInput> Pixels() {
    // Becomes texture set 0. The rows include values exactly on a threshold, such as x = 0.5 and z
    // = 0 in the third, to tell > from >= and to test comparisons with zero.
    const float t[][4] = {{0.25f, -1.5f, 2.0f, 0.75f},
                          {0.8f, 0.1f, -0.3f, 3.5f},
                          {0.5f, 0.5f, 0.0f, -2.0f},
                          {-0.7f, 0.9f, 1.25f, 0.125f},
                          {1.5f, -0.2f, 0.6f, 1.0f}};
    std::vector<D3D9PixelInput> out;
    for (int k = 0; k < 5; ++k) {
        D3D9PixelInput in{};
        for (int i = 0; i < 4; ++i) {
            in.color[i] = 0.2f * static_cast<float>(i + 1) - 0.05f * static_cast<float>(k);
            in.texcoord[0][i] = t[k][i];
            // The second set takes the row two further on, reversed and halved. Pixel 0 uses row
            // 2, {0.5, 0.5, 0, -2}, and so gets {-1, 0, 0.25, 0.25}.
            in.texcoord[1][i] = t[(k + 2) % 5][3 - i] * 0.5f;
        }
        out.push_back(in);
    }
    return out;
}

// Runs the program over all pixels as one batch, so pixels that take different branches are in
// flight together. The input must hold no more than kD3D9PixelBatch pixels, the size of the keep
// array.
std::vector<Rgba> Shade(const D3D9PixelProgram& program, const std::vector<D3D9PixelInput>& in,
                        const float (*constants)[4], std::vector<bool>* kept = nullptr) {
    std::vector<float[4]> rgba(in.size());
    // A plain array, because std::vector<bool> packs its bits and cannot supply a bool pointer.
    bool keep[kD3D9PixelBatch];
    // Pixels start as kept and the program clears the flag of those it drops.
    std::fill(keep, keep + in.size(), true);
    program.Run(constants, TestSampler(), in.data(), static_cast<int>(in.size()), rgba.data(), keep);
    std::vector<Rgba> out;
    for (std::size_t k = 0; k < in.size(); ++k)
        out.push_back({rgba[k][0], rgba[k][1], rgba[k][2], rgba[k][3]});
    if (kept) kept->assign(keep, keep + in.size());
    return out;
}

// A pixel shader over the colour c and the texture sets t and u.
std::string PixelShader(const std::string& globals, const std::string& body) {
    // The newline after the globals matters: it ends a preprocessor line such as a closing #endif
    // before the function begins.
    return globals +
           "\nfloat4 PS(float4 c : COLOR0, float4 t : TEXCOORD0, float4 u : TEXCOORD1) : COLOR {\n" + body +
           "\n}\n";
}

// The same three inputs that PixelShader declares, under the same names, so that an expected value
// reads like its snippet.
struct In {
    Rgba c, t, u;
};

In Unpack(const D3D9PixelInput& p) {
    In in;
    for (int i = 0; i < 4; ++i) {
        in.c[static_cast<std::size_t>(i)] = p.color[i];
        in.t[static_cast<std::size_t>(i)] = p.texcoord[0][i];
        in.u[static_cast<std::size_t>(i)] = p.texcoord[1][i];
    }
    return in;
}

// One snippet with its counterpart in C++. The name only labels failures, and the globals are
// placed ahead of the entry function.
struct Case {
    const char* name;
    const char* globals;
    const char* body;
    std::function<Rgba(const In&)> expected;
};

// Takes the edge first, as the HLSL intrinsic does, and a value equal to the edge counts as
// reached.
float Step(float edge, float x) {
    return x >= edge ? 1.0f : 0.0f;
}
// The comparisons are arranged so that NaN fails the first one and yields 0.
float Sat(float x) {
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

// Results are compared for exact equality, without a tolerance. The C++ side therefore has to do
// its arithmetic in the same order and form as the compiled program, and rewriting an expression
// into a mathematically equal one can break a case.
TEST(D3DXShaderTest, AcceptedSnippetsComputeWhatTheirCppTwinComputes) {
    const Case cases[] = {
        {"swizzles", "", "return t.wzyx + c.rrga;",
         [](const In& i) -> Rgba {
             return {i.t[3] + i.c[0], i.t[2] + i.c[0], i.t[1] + i.c[1], i.t[0] + i.c[3]};
         }},
        {"write masks", "", "float4 r = 1; r.xz = t.yw; r.w = t.x * 2; r.y += 0.5; return r;",
         [](const In& i) -> Rgba {
             // Masks pair with the swizzle in order, so r.x takes t.y and r.z takes t.w. Pixel 0
             // gives {-1.5, 1.5, 0.75, 0.5}.
             return {i.t[1], 1.0f + 0.5f, i.t[3], i.t[0] * 2.0f};
         }},
        {"scalar swizzles and constructors", "",
         "float s = t.x; return s.xxxx * float4(1, 2, t.yz) + float2(0, 1).yxyy;",
         [](const In& i) -> Rgba {
             // The swizzled float2(0, 1).yxyy adds {1, 0, 1, 1}, which is why only the second
             // component gets 0.
             return {i.t[0] * 1.0f + 1.0f, i.t[0] * 2.0f + 0.0f, i.t[0] * i.t[1] + 1.0f,
                     i.t[0] * i.t[2] + 1.0f};
         }},
        {"saturate, lerp, step", "",
         "return float4(saturate(t.x * 2 - 0.5), lerp(t.y, u.y, 0.25), step(0.5, t.z), step(t.w, 1));",
         [](const In& i) -> Rgba {
             // lerp is written as a + s * (b - a). The form a * (1 - s) + b * s may round
             // differently and fail the exact comparison.
             return {Sat(i.t[0] * 2.0f - 0.5f), i.t[1] + 0.25f * (i.u[1] - i.t[1]), Step(0.5f, i.t[2]),
                     Step(i.t[3], 1.0f)};
         }},
        {"min, max, abs, clamp", "",
         "return float4(min(t.x, t.y), max(t.z, t.w), abs(t.y), clamp(t.w, 0, 1));",
         [](const In& i) -> Rgba {
             return {std::min(i.t[0], i.t[1]), std::max(i.t[2], i.t[3]), std::fabs(i.t[1]),
                     std::min(std::max(i.t[3], 0.0f), 1.0f)};
         }},
        {"dot, length, normalize, distance", "",
         "return float4(dot(t.xyz, u.xyz), dot(t, u), length(t.xy), normalize(t.xyz).y + distance(t.zw, "
         "u.zw));",
         [](const In& i) -> Rgba {
             // The sum of three products is reused for the four-component dot product, which fixes
             // the order of the additions.
             const float d3 = i.t[0] * i.u[0] + i.t[1] * i.u[1] + i.t[2] * i.u[2];
             const float n = i.t[0] * i.t[0] + i.t[1] * i.t[1] + i.t[2] * i.t[2];
             const float dz = i.t[2] - i.u[2], dw = i.t[3] - i.u[3];
             // normalize multiplies by the reciprocal square root instead of dividing by the
             // length, and the two can differ in the last bit.
             return {d3, d3 + i.t[3] * i.u[3], std::sqrt(i.t[0] * i.t[0] + i.t[1] * i.t[1]),
                     i.t[1] * (1.0f / std::sqrt(n)) + std::sqrt(dz * dz + dw * dw)};
         }},
        {"pow, sqrt, frac, floor", "",
         "return float4(pow(abs(t.x), 2.2), sqrt(abs(t.y)), frac(t.z), floor(t.w));",
         [](const In& i) -> Rgba {
             // The fraction is measured from the floor and so is never negative: pixel 1 has z =
             // -0.3 and gives about 0.7.
             return {std::pow(std::fabs(i.t[0]), 2.2f), std::sqrt(std::fabs(i.t[1])),
                     i.t[2] - std::floor(i.t[2]), std::floor(i.t[3])};
         }},
        {"sin, cos, exp2, log2", "", "return float4(sin(t.x), cos(t.y), exp2(t.z), log2(abs(t.w) + 1));",
         [](const In& i) -> Rgba {
             return {std::sin(i.t[0]), std::cos(i.t[1]), std::exp2(i.t[2]),
                     std::log2(std::fabs(i.t[3]) + 1.0f)};
         }},
        {"fmod, sign, ceil, atan2", "",
         "return float4(fmod(t.w, 0.5), sign(t.y), ceil(t.z), atan2(t.x, t.y));",
         [](const In& i) -> Rgba {
             // fmod keeps the sign of its first operand. The -0 it makes from -2 in pixel 2
             // compares equal to 0.
             const float sign = i.t[1] > 0 ? 1.0f : (i.t[1] < 0 ? -1.0f : 0.0f);
             return {std::fmod(i.t[3], 0.5f), sign, std::ceil(i.t[2]), std::atan2(i.t[0], i.t[1])};
         }},
        {"smoothstep, cross, reflect", "",
         "return float4(smoothstep(0, 2, t.z), cross(t.xyz, u.xyz).y, reflect(t.xy, u.xy));",
         [](const In& i) -> Rgba {
             // In pixel 0 z = 2 reaches the upper edge, so s = 1 and the curve gives 1 * (3 - 2) =
             // 1.
             const float s = Sat((i.t[2] - 0.0f) / (2.0f - 0.0f));
             // The vector u is not normalized here, so reflect must apply the plain formula to it
             // as it stands.
             const float twice = 2.0f * (i.t[0] * i.u[0] + i.t[1] * i.u[1]);
             return {s * s * (3.0f - 2.0f * s), i.t[2] * i.u[0] - i.t[0] * i.u[2], i.t[0] - twice * i.u[0],
                     i.t[1] - twice * i.u[1]};
         }},
        {"exp, log, tan, atan, rsqrt, radians, round", "",
         "return float4(exp(t.x) + log(abs(t.y) + 1), tan(t.x) * atan(t.w), rsqrt(abs(t.z) + 0.5), "
         "radians(round(t.w * 90)));",
         [](const In& i) -> Rgba {
             // Rounding is floor(x + 0.5), so 67.5 in pixel 0 becomes 68. For negative halves it
             // differs from std::round: -2.5 would go to -2, not -3. The last factor is pi / 180.
             return {std::exp(i.t[0]) + std::log(std::fabs(i.t[1]) + 1.0f),
                     std::tan(i.t[0]) * std::atan(i.t[3]), 1.0f / std::sqrt(std::fabs(i.t[2]) + 0.5f),
                     std::floor(i.t[3] * 90.0f + 0.5f) * 0.0174532925f};
         }},
        {"sincos, any, all, transpose, tex2Dproj", "sampler2D S;",
         "float s, k; sincos(t.x, s, k); float2x2 m = transpose(float2x2(t.xy, u.xy));\n"
         "return float4(s * k, any(t.xy > 1) + all(t.xy < 1) * 2, m._12, tex2Dproj(S, float4(t.xy, 0, "
         "2)).x);",
         [](const In& i) -> Rgba {
             // Pixel 0 has both components below 1 and gives 0 + 2; pixel 4, with x = 1.5 and y =
             // -0.2, gives 1 + 0.
             const float any = i.t[0] > 1 || i.t[1] > 1 ? 1.0f : 0.0f,
                         all = i.t[0] < 1 && i.t[1] < 1 ? 2.0f : 0.0f;
             // _12 counts from one, so it is the first row and second column. After the transpose
             // that element is u.x. The projected lookup divides by w = 2, which makes the texel's
             // first component t.x / 2.
             return {std::sin(i.t[0]) * std::cos(i.t[0]), any + all, i.u[0], i.t[0] / 2.0f};
         }},
        {"branches and early returns", "",
         "if (t.x > 0.5) return u; else if (t.y < 0) { return -u; }\nfloat4 r = c; if (t.z > 1) r.a = 0; "
         "return r;",
         [](const In& i) -> Rgba {
             // The pixels cover each path: 1 and 4 return u, 0 returns -u, 2 falls through with c
             // unchanged, and 3 also has its alpha cleared because z = 1.25. Pixel 2 sits at x =
             // 0.5 exactly and must not take the first branch.
             if (i.t[0] > 0.5f) return i.u;
             if (i.t[1] < 0.0f) return {-i.u[0], -i.u[1], -i.u[2], -i.u[3]};
             Rgba r = i.c;
             if (i.t[2] > 1.0f) r[3] = 0.0f;
             return r;
         }},
        {"?: per component, &&, ||, !", "",
         "float4 r = t > 0.5 ? t : u; r.w = (t.x > 0 && t.y > 0) || !(t.z != 0) ? 1 : -1; return r;",
         [](const In& i) -> Rgba {
             // The choice is made for each component separately. Pixel 0 takes x and y from u but
             // z from t, giving {-1, 0, 2}, and its w is -1 because y is negative and z is not
             // zero.
             Rgba r;
             for (std::size_t k = 0; k < 3; ++k)
                 r[k] = i.t[k] > 0.5f ? i.t[k] : i.u[k];
             r[3] = (i.t[0] > 0 && i.t[1] > 0) || !(i.t[2] != 0) ? 1.0f : -1.0f;
             return r;
         }},
        {"loops run a known number of times", "",
         "float4 s = 0; for (int i = 1; i <= 3; i++) s += t * i; return s;",
         [](const In& i) -> Rgba {
             // The bound is inclusive, so t is added once, twice and three times; x = 0.25 in
             // pixel 0 sums to 1.5.
             Rgba s{};
             for (int n = 1; n <= 3; ++n)
                 for (std::size_t k = 0; k < 4; ++k)
                     s[k] += i.t[k] * static_cast<float>(n);
             return s;
         }},
        {"arrays indexed by constants and loop counters",
         "static const float4 W[2] = { {1, 2, 3, 4}, {0.5, 0.25, 2, 1} };",
         "float4 s = 0; for (int i = 0; i < 2; ++i) s += t * W[i]; float a[3] = {1, 2, 3}; a[1] = s.y; "
         "return s + a[1];",
         [](const In& i) -> Rgba {
             const float w[2][4] = {{1, 2, 3, 4}, {0.5f, 0.25f, 2, 1}};
             Rgba s{};
             for (int n = 0; n < 2; ++n)
                 for (std::size_t k = 0; k < 4; ++k)
                     s[k] += i.t[k] * w[n][k];
             // a[1] is overwritten with s.y before it is read, so its initial 2 must not appear.
             // In pixel 0 s.x is 0.375 and s.y is -3.375, which makes the first component -3.
             return {s[0] + s[1], s[1] + s[1], s[2] + s[1], s[3] + s[1]};
         }},
        {"functions with out and inout parameters",
         "void Split(float4 v, out float3 rgb, inout float k) { rgb = v.rgb; k *= v.a; }\n"
         "float Twice(float x) { if (x < 0) return 0; return x * 2; }",
         "float3 a; float k = 2; Split(t, a, k); return float4(a.x, Twice(a.y), a.z, k);",
         [](const In& i) -> Rgba {
             // The inout parameter brings its 2 in and carries the product out, while Twice leaves
             // early for negative input. Pixel 0 gives {0.25, 0, 2, 1.5}.
             return {i.t[0], i.t[1] < 0 ? 0.0f : i.t[1] * 2.0f, i.t[2], 2.0f * i.t[3]};
         }},
        {"structures",
         "struct P { float4 a; float2 b; };\nP Make(float4 v) { P p; p.a = v; p.b = v.wz; return p; }",
         "P p = Make(t); p.a.y = -1; return float4(p.b, p.a.xy);",
         [](const In& i) -> Rgba {
             // The structure is returned by value and then changed in one component only: p.a.y
             // becomes -1 while p.a.x keeps t.x.
             return {i.t[3], i.t[2], i.t[0], -1.0f};
         }},
        {"integer arithmetic truncates", "",
         "int i = t.w * 10; return float4(i / 3, i % 3, (int)-t.w, 7 / 2);",
         [](const In& i) -> Rgba {
             // Division and remainder go towards zero. Pixel 2 has w = -2, so i = -20, i / 3 is -6
             // rather than -7, and i % 3 is -2.
             const float n = std::trunc(i.t[3] * 10.0f);
             return {std::trunc(n / 3.0f), std::fmod(n, 3.0f), std::trunc(-i.t[3]), 3.0f};
         }},
        {"samplers by register and in declaration order", "sampler2D A : register(s3);\nsampler2D B;",
         "return tex2D(A, t.xy) + tex2D(B, t.zw) * 2;",
         [](const In& i) -> Rgba {
             // A is bound to register 3 explicitly, and B then takes the lowest free one, 0,
             // although it is declared second.
             const Rgba a = Texel(3, i.t[0], i.t[1]), b = Texel(0, i.t[2], i.t[3]);
             return {a[0] + b[0] * 2.0f, a[1] + b[1] * 2.0f, a[2] + b[2] * 2.0f, a[3] + b[3] * 2.0f};
         }},
        {"macros and preprocessor branches",
         "#define GAIN 3\n#ifndef GAIN\n#error no gain\n#else\n#define HALF 0.5\n#endif",
         "return t * GAIN + HALF;",
         [](const In& i) -> Rgba {
             // GAIN is defined, so the #error line lies in a skipped group and must not fire,
             // while HALF comes from the #else group.
             return {i.t[0] * 3.0f + 0.5f, i.t[1] * 3.0f + 0.5f, i.t[2] * 3.0f + 0.5f, i.t[3] * 3.0f + 0.5f};
         }},
    };
    const std::vector<D3D9PixelInput> pixels = Pixels();
    // All registers are zero, so the literals and the static const array have to come from the
    // compiled code itself.
    const float constants[kD3D9ShaderConstants][4] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that the code and the table are released before the next
        // compilation.
        Compiled compiled;
        Compile(compiled, PixelShader(c.globals, c.body));
        ASSERT_EQ(compiled.hr, D3D_OK) << compiled.errors;
        EXPECT_TRUE(compiled.errors.empty());
        const auto program = ShaderMakePixelProgram(compiled.Words());
        ASSERT_NE(program, nullptr);
        const std::vector<Rgba> got = Shade(*program, pixels, constants);
        for (std::size_t k = 0; k < pixels.size(); ++k) {
            // The expected value is worked out from the same inputs that the program ran on,
            // unpacked into the names the snippets use.
            const Rgba want = c.expected(Unpack(pixels[k]));
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(got[k][i], want[i]) << "pixel " << k << " component " << i;
        }
    }
}

// clip drops a pixel when any component is below zero, so zero itself is kept. Only pixel 2, with
// {0.5, 0.5, 0}, passes both tests: 0 and 3 fail on x, 1 on z and 4 on y.
TEST(D3DXShaderTest, DiscardAndClipDropPixels) {
    Compiled compiled;
    Compile(compiled, PixelShader("", "if (t.x < 0.3) discard; clip(t.yz); return t;"));
    ASSERT_EQ(compiled.hr, D3D_OK) << compiled.errors;
    const std::vector<D3D9PixelInput> pixels = Pixels();
    const float constants[kD3D9ShaderConstants][4] = {};
    std::vector<bool> kept;
    Shade(*ShaderMakePixelProgram(compiled.Words()), pixels, constants, &kept);
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        const float* t = pixels[k].texcoord[0];
        EXPECT_EQ(kept[k], !(t[0] < 0.3f) && t[1] >= 0 && t[2] >= 0) << k;
    }
}

// Positions are line and column, both counted from one. In the first case 29 characters come
// before foo, so the error is at column 30.
TEST(D3DXShaderTest, RejectedSourcesSayWhereAndWhy) {
    struct Rejected {
        std::string source;
        const char* message;
    };
    // The first parenthesis stands at column 30 and the error is expected at column 72, so parsing
    // has to give up at the 43rd one and not follow all 300.
    const std::string deep(300, '(');
    // Each source breaks one rule and is compiled for ps_2_0 with the entry PS, which is why a
    // function called Main is reported as a missing entry point. The array of 40 vectors exceeds
    // the 32 float constant registers of that profile.
    const Rejected cases[] = {
        {"float4 PS() : COLOR { return foo; }", "(1,30): error: undeclared identifier 'foo'"},
        {"float4 PS() : COLOR {\n  return lerp(1, 2);\n}",
         "(2,10): error: 'lerp': intrinsic function does not take 2 parameters"},
        {"float4 PS() : COLOR {\n    /* never closed", "(2,5): error: unterminated comment"},
        {"float4 PS() : COLOR { return 1e39; }", "(1,30): error: floating-point literal out of range"},
        {"float4 PS() : COLOR { return 99999999999; }", "(1,30): error: integer literal out of range"},
        {std::string("\x01\xfe", 2), "(1,1): error: invalid character 0x01"},
        {"float4 PS() : COLOR { return " + deep + "1; }", "(1,72): error: nesting too deep"},
        {"float4 PS(float4 t : TEXCOORD0) : COLOR { return t.xq; }", "(1,52): error: invalid subscript 'xq'"},
        {"float Gain;\nfloat4 PS() : COLOR { Gain = 2; return Gain; }",
         "(2,28): error: global variables are implicitly constant"},
        {"float4 PS() : COLOR { return 1 }", "(1,32): error: syntax error: unexpected token '}'"},
        {"float4 Main() : COLOR { return 1; }", "(1,1): error: 'PS': entrypoint not found"},
        {"float f(float x);\nfloat f(float x) { return f(x); }\nfloat4 PS() : COLOR { return f(1); }",
         "(2,27): error: 'f': recursive calls are not supported"},
        {"float4 PS() : COLOR { float s = 0; for (int i = 0; i < 100000; i++) s += i; return s; }",
         "(1,36): error: loop runs more than 1024 times"},
        {"float4 PS(float4 t : TEXCOORD0) : COLOR { float s = 0; for (int i = 0; i < t.x; i++) s += 1; "
         "return s; }",
         "(1,56): error: loops must run a number of times known when compiling"},
        {"float4 PS(float2 t : TEXCOORD0) : COLOR { float4 x = t; return x; }",
         "(1,54): error: cannot implicitly convert from 'float2' to 'float4'"},
        {"#include \"common.hlsl\"\nfloat4 PS() : COLOR { return 1; }",
         "(1,2): error: #include needs an include handler, and none was given"},
        {"float4 PS() : COLOR { while (true) {} return 1; }", "(1,23): error: 'while' is not supported"},
        {"float4 Big[40];\nfloat4 PS() : COLOR { return Big[39]; }",
         "(1,8): error: 'Big': too many constants for this profile"},
        {"float4 A : register(c2);\nfloat4 B : register(c2);\nfloat4 PS() : COLOR { return A + B; }",
         "(2,8): error: 'B': overlapping register semantics"},
        {"float4 PS() : COLOR { return float4(1, 2, 3); }",
         "(1,30): error: incorrect number of arguments to numeric-type constructor"},
        {"float4 PS(float4 t : TEXCOORD0) : COLOR { return t[t.x]; }",
         "(1,54): error: index must be a literal expression"},
        {"void PS() { }", "(1,6): error: pixel shader must write COLOR0"},
        {"float4 PS(float4 t : TEXCOORD0) : COLOR { int i = 0; return t[i /= 0]; }",
         "(1,65): error: array index out of bounds"},
    };
    for (const Rejected& r : cases) {
        SCOPED_TRACE(r.source);
        Compiled compiled;
        Compile(compiled, r.source);
        EXPECT_EQ(compiled.hr, E_FAIL);
        // A failed compilation must leave both outputs null, so a caller never holds code without
        // a table or the reverse.
        EXPECT_EQ(compiled.code, nullptr);
        EXPECT_EQ(compiled.table, nullptr);
        // rfind from position 0 tests for a prefix only, so text after the first message is
        // allowed.
        EXPECT_EQ(compiled.errors.rfind(r.message, 0), 0u) << compiled.errors;
        EXPECT_EQ(compiled.errors.back(), '\n');
    }
}

// Work that sharing folds away still counts: calls that double at every level, and macros
// that expand to nothing, end with an error instead of running for hours.
TEST(D3DXShaderTest, ExponentialSourcesEndWithAnError) {
    // Each function calls the previous one twice, so f30 stands for 2^30 calls of f0, over a
    // billion, although sharing equal results would leave only a short program.
    std::string calls = "float f0(float x) { return x * 2; }\n";
    for (int i = 1; i <= 30; ++i)
        calls += "float f" + std::to_string(i) + "(float x) { return f" + std::to_string(i - 1) + "(x) + f" +
                 std::to_string(i - 1) + "(x); }\n";
    calls += "float4 PS(float4 t : TEXCOORD0) : COLOR { return f30(t.x); }";
    // M0 is empty and each further macro names the previous one twice. M39 therefore expands M0
    // 2^39 times and yields no token at all, so a limit on output tokens alone would not stop it.
    std::string macros = "#define M0\n";
    for (int i = 1; i < 40; ++i)
        macros += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" +
                  std::to_string(i - 1) + "\n";
    macros += "M39 float4 PS() : COLOR { return 1; }";
    const std::pair<std::string, const char*> cases[] = {{calls, ": error: program too large\n"},
                                                         {macros, ": error: macro expansion too large\n"}};
    for (const auto& [source, message] : cases) {
        Compiled compiled;
        Compile(compiled, source);
        EXPECT_EQ(compiled.hr, E_FAIL);
        // Searched for anywhere in the text, because the line and column at which a limit is
        // reached are left open.
        EXPECT_NE(compiled.errors.find(message), std::string::npos) << compiled.errors;
    }
}

TEST(D3DXShaderTest, DamagedOrForeignCodeMakesNoProgram) {
    Compiled pixel;
    Compile(pixel, PixelShader("", "return t;"));
    ASSERT_EQ(pixel.hr, D3D_OK);
    EXPECT_EQ(ShaderMakeVertexProgram(pixel.Words()), nullptr) << "pixel code is no vertex program";
    // A private copy to damage. GetBufferSize counts bytes, hence the division by 4 to get DWORDs.
    std::vector<DWORD> words(pixel.Words(), pixel.Words() + pixel.code->GetBufferSize() / 4);
    // The copy is accepted while intact, which ties the refusal below to the changed bit alone.
    EXPECT_NE(ShaderMakePixelProgram(words.data()), nullptr);
    // Flips a single bit in the middle of the code, where a check of just the first or last word
    // would not notice it.
    words[words.size() / 2] ^= 0x100;
    EXPECT_EQ(ShaderMakePixelProgram(words.data()), nullptr);
    EXPECT_EQ(ShaderMakePixelProgram(nullptr), nullptr);

    Compiled wrong;
    Compile(wrong, PixelShader("", "return t;"), "ps_3_0");
    EXPECT_EQ(wrong.hr, E_FAIL);
    EXPECT_EQ(wrong.errors, "(1,1): error: unsupported profile 'ps_3_0'\n");
    const char* source = "x";
    // With nowhere to put the result the arguments are refused. The return value is
    // D3DERR_INVALIDCALL and not the E_FAIL of a source that does not compile.
    EXPECT_EQ(D3DXCompileShader(source, 1, nullptr, nullptr, "PS", "ps_2_0", 0, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
}

// A device for the constant table to write into.
class D3DXConstantTableTest : public D3DXTestDevice {
protected:
    // Reads back what the table wrote into the device, as groups of four floats. The range must
    // lie within the device's pixel constants.
    std::vector<Rgba> PixelRegisters(int first, int count) {
        std::vector<float> raw(static_cast<std::size_t>(count) * 4);
        EXPECT_EQ(
            mDevice->GetPixelShaderConstantF(static_cast<UINT>(first), raw.data(), static_cast<UINT>(count)),
            D3D_OK);
        std::vector<Rgba> out;
        for (int r = 0; r < count; ++r)
            out.push_back({raw[r * 4], raw[r * 4 + 1], raw[r * 4 + 2], raw[r * 4 + 3]});
        return out;
    }
};

TEST_F(D3DXConstantTableTest, UsedConstantsOnlyInRegistersOfTheirOwn) {
    Compiled c;
    // Unused is read, but only by a variable that never reaches the return value, so it has to
    // vanish like the sampler Idle that nothing reads.
    Compile(
        c, PixelShader("float Unused; float4 Tint : register(c5); float Gain = 2; float4x4 M; int Count;\n"
                       "sampler2D S; sampler2D Idle;",
                       "float4 dead = Unused * t; return mul(t, M) * Tint * Gain + tex2D(S, t.xy) * Count;"));
    ASSERT_EQ(c.hr, D3D_OK) << c.errors;
    ID3DXConstantTable* table = c.table;
    EXPECT_EQ(table->GetConstantByName(nullptr, "Unused"), nullptr);
    EXPECT_EQ(table->GetConstantByName(nullptr, "Idle"), nullptr);
    EXPECT_EQ(table->GetConstantByName(nullptr, "Nope"), nullptr);
    const D3DXHANDLE tint = table->GetConstantByName(nullptr, "Tint");
    const D3DXHANDLE gain = table->GetConstantByName(nullptr, "Gain");
    const D3DXHANDLE m = table->GetConstantByName(nullptr, "M");
    const D3DXHANDLE count = table->GetConstantByName(nullptr, "Count");
    const D3DXHANDLE sampler = table->GetConstantByName(nullptr, "S");
    for (const D3DXHANDLE h : {tint, gain, m, count, sampler})
        ASSERT_NE(h, nullptr);
    // Tint has no members, so a lookup with it as the parent finds nothing, even under its own
    // name.
    EXPECT_EQ(table->GetConstantByName(tint, "Tint"), nullptr) << "top level only";

    // Gain takes c0, the matrix the four registers after it, Tint its own c5, Count c6.
    const float tintValue[4] = {1, 2, 3, 4};
    const float matrix[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::int32_t three = 3;
    EXPECT_EQ(table->SetValue(mDevice, tint, tintValue, sizeof tintValue), D3D_OK);
    EXPECT_EQ(table->SetValue(mDevice, m, matrix, sizeof matrix), D3D_OK);
    // The value is supplied as an integer but stored as the float 3 that the program multiplies
    // by.
    EXPECT_EQ(table->SetValue(mDevice, count, &three, 4), D3D_OK);
    // Runs after the SetValue calls, so the registers read next also show that constants without
    // an initializer keep their values.
    EXPECT_EQ(table->SetDefaults(mDevice), D3D_OK);
    const std::vector<Rgba> regs = PixelRegisters(0, 7);
    // A scalar fills the first component, and the rest of its register is zero.
    EXPECT_EQ(regs[0], (Rgba{2, 0, 0, 0}));
    // Columns in registers: M[row][column] = matrix[4 row + column].
    EXPECT_EQ(regs[1], (Rgba{0, 4, 8, 12}));
    // c4 is the last of the matrix's four registers and holds its fourth column, elements 3, 7, 11
    // and 15.
    EXPECT_EQ(regs[4], (Rgba{3, 7, 11, 15}));
    EXPECT_EQ(regs[5], (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(regs[6], (Rgba{3, 0, 0, 0}));

    // Fewer bytes set the first values only; more are ignored.
    const float x = 9, many[8] = {5, 6, 7, 8, 50, 60, 70, 80};
    // Four bytes cover only the first component, so 2, 3 and 4 stay from the earlier call.
    EXPECT_EQ(table->SetValue(mDevice, tint, &x, 4), D3D_OK);
    EXPECT_EQ(PixelRegisters(5, 1)[0], (Rgba{9, 2, 3, 4}));
    // Only the first 16 of the 32 bytes fit Tint. The values from 50 on would land in c6, so the
    // check there proves that Count is not overwritten.
    EXPECT_EQ(table->SetValue(mDevice, tint, many, sizeof many), D3D_OK);
    EXPECT_EQ(PixelRegisters(5, 2)[0], (Rgba{5, 6, 7, 8}));
    EXPECT_EQ(PixelRegisters(5, 2)[1], (Rgba{3, 0, 0, 0}));

    // A sampler has no float registers to write to.
    EXPECT_EQ(table->SetValue(mDevice, sampler, &x, 4), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->SetValue(nullptr, tint, &x, 4), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->SetValue(mDevice, tint, nullptr, 4), D3DERR_INVALIDCALL);
    Compiled other;
    Compile(other, PixelShader("float4 Tint;", "return Tint;"));
    ASSERT_EQ(other.hr, D3D_OK);
    // A handle belongs to the table that issued it: this one is for a constant of the same name,
    // yet the first table refuses it.
    EXPECT_EQ(table->SetValue(mDevice, other.table->GetConstantByName(nullptr, "Tint"), &x, 4),
              D3DERR_INVALIDCALL);
}

// mul in both orders, over matrices in both register layouts, with the values as the table
// takes them: the same product whatever the layout.
TEST_F(D3DXConstantTableTest, MatrixProductsInBothLayouts) {
    const float data[16] = {1, -2, 3, 0.5f, 0.25f, 4, -1, 2, 3, 0, 1, -3, 2, 1.5f, -0.5f, 1};
    // Three rows of two values. Stored by columns it needs two registers, stored by rows three, so
    // the layouts place its elements quite differently.
    const float n3x2[6] = {1, 2, -1, 0.5f, 3, -2};
    const std::vector<D3D9PixelInput> pixels = Pixels();
    // The empty prefix tests the default layout, which must give the same result as the two named
    // ones.
    for (const char* layout : {"", "row_major ", "column_major "}) {
        SCOPED_TRACE(layout);
        Compiled c;
        Compile(c, PixelShader(std::string(layout) + "float4x4 M;\n" + layout + "float3x2 N;",
                               "return mul(t, M) + mul(M, u) + float4(mul(t.xyz, N), mul(N, u.xy).yz);"));
        ASSERT_EQ(c.hr, D3D_OK) << c.errors;
        ASSERT_EQ(c.table->SetValue(mDevice, c.table->GetConstantByName(nullptr, "M"), data, sizeof data),
                  D3D_OK);
        ASSERT_EQ(c.table->SetValue(mDevice, c.table->GetConstantByName(nullptr, "N"), n3x2, sizeof n3x2),
                  D3D_OK);
        float constants[kD3D9ShaderConstants][4] = {};
        // Carries what the table wrote into the device over to the array that the program is run
        // with. 32 registers are ample for both matrices in either layout.
        ASSERT_EQ(mDevice->GetPixelShaderConstantF(0, &constants[0][0], 32), D3D_OK);
        const std::vector<Rgba> got = Shade(*ShaderMakePixelProgram(c.Words()), pixels, constants);
        for (std::size_t k = 0; k < pixels.size(); ++k) {
            const In in = Unpack(pixels[k]);
            auto at = [&](int r, int col) { return data[r * 4 + col]; };
            auto n = [&](int r, int col) { return n3x2[r * 2 + col]; };
            Rgba want;
            for (int j = 0; j < 4; ++j) {
                // t is a row vector on the left of M, so each result uses one column. Pixel 0
                // gives 0.25 - 0.375 + 6 + 1.5 = 7.375 for the first.
                const float rowTimes =
                    in.t[0] * at(0, j) + in.t[1] * at(1, j) + in.t[2] * at(2, j) + in.t[3] * at(3, j);
                // u is a column vector on the right of M, so each result uses one row. Pixel 0
                // gives -1 + 0 + 0.75 + 0.125 = -0.125 for the first.
                const float timesColumn =
                    at(j, 0) * in.u[0] + at(j, 1) * in.u[1] + at(j, 2) * in.u[2] + at(j, 3) * in.u[3];
                want[static_cast<std::size_t>(j)] = rowTimes + timesColumn;
            }
            // t.xyz times N has two components, which go to x and y. For pixel 0 this adds 7.75 to
            // 7.25 and makes the first expected value 15.
            want[0] += in.t[0] * n(0, 0) + in.t[1] * n(1, 0) + in.t[2] * n(2, 0);
            want[1] += in.t[0] * n(0, 1) + in.t[1] * n(1, 1) + in.t[2] * n(2, 1);
            // N times u.xy has three components, and the swizzle .yz keeps its second and third
            // rows for z and w.
            want[2] += n(1, 0) * in.u[0] + n(1, 1) * in.u[1];
            want[3] += n(2, 0) * in.u[0] + n(2, 1) * in.u[1];
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(got[k][i], want[i]) << "pixel " << k << " component " << i;
        }
    }
}

TEST_F(D3DXConstantTableTest, VertexProgramsPlaceVerticesWithTheirConstants) {
    Compiled c;
    // Copying the whole input to the output first means that uv passes through untouched, while
    // the position, colour and second coordinates are replaced.
    Compile(
        c,
        "float4x4 ProjMatrix; float Lift = 0.5;\n"
        "struct V { float4 p : POSITION; float4 color : COLOR0; float2 uv : TEXCOORD0; float2 uv2 : "
        "TEXCOORD1; };\n"
        "V VS(V v, float3 n : NORMAL) { V o = v; o.p = mul(float4(v.p.xy, v.p.z + Lift, 1), ProjMatrix);\n"
        "  o.color = float4(n, 1) * v.color; o.uv2 = v.uv.yx; return o; }",
        "vs_2_0", "VS");
    ASSERT_EQ(c.hr, D3D_OK) << c.errors;
    // Laid out for a row vector, so the last row is the translation: x becomes 2x - 1 and y
    // becomes -2y + 1.
    const float projection[16] = {2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    ASSERT_EQ(c.table->SetValue(mDevice, c.table->GetConstantByName(nullptr, "ProjMatrix"), projection, 64),
              D3D_OK);
    // Puts the 0.5 of Lift into its register. Without this call the program would read whatever
    // the device held there.
    ASSERT_EQ(c.table->SetDefaults(mDevice), D3D_OK);
    float constants[kD3D9ShaderConstants][4] = {};
    // Eight registers are more than the matrix and Lift take up, which is five.
    ASSERT_EQ(mDevice->GetVertexShaderConstantF(0, &constants[0][0], 8), D3D_OK);
    const auto program = ShaderMakeVertexProgram(c.Words());
    ASSERT_NE(program, nullptr);
    // The counterpart of the pixel code check: vertex code is refused as a pixel program.
    EXPECT_EQ(ShaderMakePixelProgram(c.Words()), nullptr);
    D3D9VertexInput in{
        {0.25f, 0.75f, 0.5f, 1}, {0.5f, 1, 0, 0}, {1, 0.5f, 0.25f, 0.5f}, {{0.1f, 0.2f, 0, 1}, {}}};
    D3D9VertexOutput out{};
    program->Run(constants, in, out);
    // x is 0.5 - 1 = -0.5 and y is -1.5 + 1 = -0.5. The depth is the input's 0.5 raised by Lift to
    // 1.
    EXPECT_EQ(out.position[0], 0.25f * 2 - 1);
    EXPECT_EQ(out.position[1], 0.75f * -2 + 1);
    EXPECT_EQ(out.position[2], 0.5f + 0.5f);
    EXPECT_EQ(out.position[3], 1.0f);
    EXPECT_EQ(out.color[0], 0.5f);
    EXPECT_EQ(out.color[1], 0.5f);
    // The normal is extended with a 1, so alpha is the vertex colour's own 0.5.
    EXPECT_EQ(out.color[3], 0.5f);
    EXPECT_EQ(out.texcoord[0][1], 0.2f);
    // The second set is the first with its coordinates swapped, {0.2, 0.1}, and not the empty set
    // given as input.
    EXPECT_EQ(out.texcoord[1][0], 0.2f);
    EXPECT_EQ(out.texcoord[1][1], 0.1f);
}

} // namespace
