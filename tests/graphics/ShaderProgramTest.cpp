// Shader programs on the renderer: stages from the entry-point text, constants kept by name
// across a device loss, the projection following the render target, the compile message
// shown once, and the overlay and soft-light draw modes against their formulas.
#include "graphics/ShaderProgram.h"

#include "base/Matrix4.h"
#include "graphics/Graphics.h"
#include "graphics/ScratchPool.h"
#include "graphics/TextureLimits.h"
#include "tests/graphics/RendererFixture.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <new>
#include <string>

namespace {

using Rgba4 = std::array<float, 4>;

// Has a pixel stage and no vertex stage. Red shows the constant and green the drawing colour, so
// one pixel tells whether both arrived. Unused is declared but never read, which the constants
// test relies on.
const char* const kLevelShader =
    "float Level; float4x4 Unused;\n"
    "float4 PS(float4 c : COLOR0) : COLOR { return float4(Level, c.g, 0, 1); }\n";

// Has both stages. The colour passes through unchanged, so what a test sees depends on where
// ProjMatrix puts the corners. The tests do not set that constant themselves.
const char* const kPlacingShader = "float4x4 ProjMatrix;\n"
                                   "struct V { float4 p : POSITION; float4 c : COLOR0; };\n"
                                   "V VS(V v) { V o; o.p = mul(v.p, ProjMatrix); o.c = v.c; return o; }\n"
                                   "float4 PS(float4 c : COLOR0) : COLOR { return c; }\n";

// Adds shader programs to the renderer fixture: Make creates and keeps them, Fill draws with one,
// and Registers reads back what the device holds.
class ShaderProgramTest : public RendererFixture {
protected:
    // The programs go first, while the renderer still exists, because destroying the current one
    // takes its shaders off the device. The draw mode table is a static pointer that may lead into
    // the fixture, so it is cleared before the fixture goes away.
    void TearDown() override {
        for (ShaderProgram* program : mPrograms)
            delete program;
        mPrograms.clear();
        DrainScratchPool();
        Graphics::sDrawModePrograms = nullptr;
        RendererFixture::TearDown();
    }

    // Passes the same text for both stages, so the entry points in it decide which stages exist.
    // The program belongs to mPrograms; tests must not delete it.
    ShaderProgram* Make(const std::string& source) {
        mPrograms.push_back(new ShaderProgram(source, source));
        return mPrograms.back();
    }

    // A filled rectangle on the image through the program.
    void Fill(Image* target, ShaderProgram* program, const Rect& rect, const Color& color) {
        // Drawing with the state makes the program current, so tests need not call Activate first.
        DrawState state;
        state.mShaderProgram = program;
        target->FillRect(rect, color, &state);
    }

    // Reads count registers of four floats from one stage. They come back in one flat array,
    // register r at raw[4r] to raw[4r + 3], and are regrouped so that a failed comparison shows
    // whole registers.
    std::vector<Rgba4> Registers(bool vertex, int first, int count) {
        std::vector<float> raw(static_cast<std::size_t>(count) * 4);
        IDirect3DDevice9* device = mRenderer->mDevice;
        if (vertex)
            device->GetVertexShaderConstantF(static_cast<UINT>(first), raw.data(), static_cast<UINT>(count));
        else
            device->GetPixelShaderConstantF(static_cast<UINT>(first), raw.data(), static_cast<UINT>(count));
        std::vector<Rgba4> out;
        for (int r = 0; r < count; ++r)
            out.push_back({raw[r * 4], raw[r * 4 + 1], raw[r * 4 + 2], raw[r * 4 + 3]});
        return out;
    }

    std::vector<ShaderProgram*> mPrograms;
};

TEST_F(ShaderProgramTest, StagesComeFromTheEntryPointsWithABlankBeforeThem) {
    ASSERT_TRUE(StartRenderer());
    ShaderProgram* pixelOnly = Make(kLevelShader);
    ASSERT_NE(pixelOnly->mPixelStage, nullptr);
    EXPECT_EQ(pixelOnly->mVertexStage, nullptr);
    EXPECT_TRUE(pixelOnly->mPixelStage->mCompiled);
    ShaderProgram* both = Make(kPlacingShader);
    EXPECT_NE(both->mPixelStage, nullptr);
    EXPECT_NE(both->mVertexStage, nullptr);
    // A line break stands where the blank should be, so PS is not taken as an entry point and no
    // pixel stage is made.
    ShaderProgram* none = Make("float4\nPS(float4 c : COLOR0) : COLOR { return c; }");
    EXPECT_EQ(none->mPixelStage, nullptr);

    // The pixel-only program switches a vertex shader left by another program off.
    both->Activate();
    // The getters add a reference to the shader they return, so each one that is not null has to
    // be released.
    IDirect3DVertexShader9* vs = nullptr;
    mRenderer->mDevice->GetVertexShader(&vs);
    ASSERT_NE(vs, nullptr);
    vs->Release();
    pixelOnly->Activate();
    EXPECT_EQ(ShaderProgram::Current(), pixelOnly);
    mRenderer->mDevice->GetVertexShader(&vs);
    EXPECT_EQ(vs, nullptr);
    IDirect3DPixelShader9* ps = nullptr;
    mRenderer->mDevice->GetPixelShader(&ps);
    EXPECT_EQ(ps, pixelOnly->mPixelStage->mPixelShader);
    if (ps) ps->Release();

    // Activating the current program again leaves the device alone.
    mRenderer->mDevice->SetPixelShader(nullptr);
    // The shader was removed directly on the device, so a null result afterwards proves that this
    // call set nothing.
    pixelOnly->Activate();
    mRenderer->mDevice->GetPixelShader(&ps);
    EXPECT_EQ(ps, nullptr);
    ShaderProgram::Deactivate();
    EXPECT_EQ(ShaderProgram::Current(), nullptr);
}

// A widget replacing its program deletes the one the last draw set: the next plain draw
// must not go through the deleted program's shaders, and a program made next at the same
// address (as the allocator may hand it) is set for its first draw.
TEST_F(ShaderProgramTest, DeletingTheCurrentProgramTakesItsShadersOffTheDevice) {
    ASSERT_TRUE(StartRenderer());
    Image* screen = mRenderer->GetScreenImage();
    // Raw storage lets the second program be built at exactly the address of the first. Both are
    // destroyed by hand and stay out of mPrograms, since delete must not be used on this memory.
    alignas(ShaderProgram) unsigned char storage[sizeof(ShaderProgram)];
    ShaderProgram* program = new (storage) ShaderProgram(kPlacingShader, kPlacingShader);
    Fill(screen, program, Rect(0, 0, 4, 4), Color(255, 0, 0));
    ASSERT_EQ(ShaderProgram::Current(), program);
    program->~ShaderProgram();
    EXPECT_EQ(ShaderProgram::Current(), nullptr);
    // Starting from a value that is not null shows that the getter itself wrote the null.
    IDirect3DPixelShader9* ps = reinterpret_cast<IDirect3DPixelShader9*>(1);
    IDirect3DVertexShader9* vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
    mRenderer->mDevice->GetPixelShader(&ps);
    mRenderer->mDevice->GetVertexShader(&vs);
    EXPECT_EQ(ps, nullptr);
    EXPECT_EQ(vs, nullptr);
    if (ps) ps->Release();
    if (vs) vs->Release();

    // Same address, other program: if the old pointer were still held as current, this one would
    // look already set and its shaders would not reach the device.
    ShaderProgram* next = new (storage) ShaderProgram(kLevelShader, kLevelShader);
    // A level of 1 with a black drawing colour gives full red and no green, 0xFFFF0000. The first
    // program would have drawn black.
    SetShaderConstant(1.0f, "Level", next);
    Fill(screen, next, Rect(0, 0, 4, 4), Color(0, 0, 0));
    EXPECT_EQ(ShaderProgram::Current(), next);
    EXPECT_EQ(ScreenPixels()[0], 0xFFFF0000u);
    next->~ShaderProgram();

    // A textured draw without a program modulates the texel by the colour again.
    Image* image = MakeImage(4, 4, 0xFF4080C0u);
    DrawState plain;
    // Drawn from x = 8, clear of the filled 4 x 4 corner. White leaves the texel as it is, so
    // pixel 8 must show the image's own colour.
    screen->Blt(image, 8, 0, FRect(0, 0, 4, 4), Color(255, 255, 255, 255), &plain);
    EXPECT_EQ(ScreenPixels()[8], 0xFF4080C0u);
}

// Sets a constant, loses the device, brings the renderer back and draws. The value has to come
// from the store the stage keeps, because the test does not set it a second time.
TEST_F(ShaderProgramTest, ConstantsAreKeptByNameAcrossADeviceLoss) {
    ASSERT_TRUE(StartRenderer());
    ShaderProgram* program = Make(kLevelShader);
    SetShaderConstant(0.5f, "Level", program);
    SetShaderConstant(1.0f, "Unused", program); // not read by the code: nothing stored
    // The source does not declare this name at all; like Unused, it must leave no entry.
    SetShaderConstant(1.0f, "Missing", program);
    ASSERT_EQ(program->mPixelStage->mStoredConstants.size(), 1u);
    EXPECT_EQ(Registers(false, 0, 1)[0], (Rgba4{0.5f, 0, 0, 0})) << "set on the device at once";

    ASSERT_TRUE(D3D9LoseDevice(mRenderer->mDevice));
    // Cleanup leaves the program object alive but marks it as not created and its stage as not
    // compiled, and no program stays current.
    mRenderer->Cleanup();
    EXPECT_FALSE(program->mCreated);
    EXPECT_FALSE(program->mPixelStage->mCompiled);
    EXPECT_EQ(ShaderProgram::Current(), nullptr);
    // The same renderer object is initialised again on the same window.
    ASSERT_EQ(mRenderer->Init(mWindow, true, false), RESULT_OK);

    // The first draw with the program compiles it again and sets the value again.
    Fill(mRenderer->GetScreenImage(), program, Rect(0, 0, 4, 2), Color(0, 64, 0));
    EXPECT_TRUE(program->mCreated);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    // Red is 0.5 * 255 = 127.5, rounded to 128 = 0x80; green is the 64 = 0x40 of the drawing
    // colour.
    EXPECT_EQ(pixels[0], 0xFF804000u);
    // Index kWidth + 3 is x = 3 in the second row, the last pixel of the 4 x 2 rectangle.
    EXPECT_EQ(pixels[static_cast<std::size_t>(kWidth + 3)], 0xFF804000u);
}

// A later call passing fewer bytes than the stored entry holds replaces only those bytes.
TEST_F(ShaderProgramTest, AShorterValueOverwritesOnlyItsOwnBytes) {
    ASSERT_TRUE(StartRenderer());
    ShaderProgram* program = Make("float4x4 M;\nfloat4 PS(float4 c : COLOR0) : COLOR { return mul(c, M); }");
    const float matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Stores all 64 bytes of the matrix under its name.
    ShaderStage::SetConstant("M", program->mPixelStage, matrix, sizeof matrix);
    // A single float is 4 bytes, so it covers the first element and nothing more. The entry must
    // neither shrink nor be replaced as a whole.
    SetShaderConstant(-1.0f, "M", program);
    ASSERT_EQ(program->mPixelStage->mStoredConstants.size(), 1u);
    const std::vector<unsigned char>& stored = program->mPixelStage->mStoredConstants.begin()->second.data;
    ASSERT_EQ(stored.size(), sizeof matrix);
    float back[16];
    std::memcpy(back, stored.data(), sizeof back);
    EXPECT_EQ(back[0], -1.0f);
    EXPECT_EQ(back[1], 2.0f);
    EXPECT_EQ(back[15], 16.0f);
    // The device took the same: M[0][0] replaced, the rest kept (columns in registers).
    EXPECT_EQ(Registers(false, 0, 2)[0], (Rgba4{-1, 5, 9, 13}));
    // The second register is the second column, 2, 6, 10, 14, which the short value did not touch.
    EXPECT_EQ(Registers(false, 0, 2)[1], (Rgba4{2, 6, 10, 14}));
}

// The vertex stage places geometry with the projection of each render target it draws into.
TEST_F(ShaderProgramTest, TheProjectionFollowsTheRenderTarget) {
    ASSERT_TRUE(StartRenderer());
    ShaderProgram* program = Make(kPlacingShader);
    Image* screen = mRenderer->GetScreenImage();
    // Cleared to zero, so the pixels outside the rectangle can be compared with 0 further down.
    screen->Clear();
    Fill(screen, program, Rect(2, 3, 4, 5), Color(255, 0, 0));
    // Reads the renderer's projection at the time of the call, since it changes with the target.
    // Each register holds one column, so the matrix is turned round: entry c collects m[0][c] to
    // m[3][c].
    auto projection = [&] {
        std::vector<Rgba4> columns;
        const D3DMATRIX& p = mRenderer->mProjection;
        for (int c = 0; c < 4; ++c)
            columns.push_back({p.m[0][c], p.m[1][c], p.m[2][c], p.m[3][c]});
        return columns;
    };
    EXPECT_EQ(Registers(true, 0, 4), projection());

    Image* other = MakeImage(16, 12, 0u);
    // The target is 16 wide instead of 64. With the screen's projection still in place, x from 1
    // to 4 would be squeezed to 0.25 to 1, and the pixel check below would fail.
    Fill(other, program, Rect(1, 1, 3, 2), Color(0, 0, 255));
    // The program was current all along, so the new projection must reach the device without the
    // program being switched.
    EXPECT_EQ(ShaderProgram::Current(), program);
    EXPECT_EQ(Registers(true, 0, 4), projection()) << "the smaller target's projection";
    const std::vector<std::uint32_t> small = Pixels(other);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(small[static_cast<std::size_t>(y * 16 + x)],
                      x >= 1 && x < 4 && y >= 1 && y < 3 ? 0xFF0000FFu : 0u)
                << x << "," << y;
    // The screen is checked after the second draw too, so the small target's rectangle must not
    // have landed there.
    const std::vector<std::uint32_t> big = ScreenPixels();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(big[static_cast<std::size_t>(y * kWidth + x)],
                      x >= 2 && x < 6 && y >= 3 && y < 8 ? 0xFFFF0000u : 0u)
                << x << "," << y;
}

TEST_F(ShaderProgramTest, ACompileErrorIsShownOnceAndSetsNoShader) {
    ASSERT_TRUE(StartRenderer());
    // Capturing starts before Make, because the stages are already compiled when the program is
    // constructed.
    testing::internal::CaptureStderr();
    ShaderProgram* broken = Make("float4 PS(float4 c : COLOR0) : COLOR { return missing; }");
    ASSERT_NE(broken->mPixelStage, nullptr);
    EXPECT_FALSE(broken->mPixelStage->mCompiled);
    ShaderProgram* good = Make(kLevelShader);
    // Alternating with a good program makes each Activate a real switch; activating the program
    // that is already current would do nothing and prove nothing.
    for (int i = 0; i < 3; ++i) {
        broken->Activate(); // compiles again, silently
        good->Activate();
    }
    // Ends on the broken program right after the good one, so a null pixel shader below shows that
    // the good one's shader was taken off.
    broken->Activate();
    const std::string shown = testing::internal::GetCapturedStderr();
    std::size_t count = 0;
    for (std::size_t at = shown.find("error:"); at != std::string::npos; at = shown.find("error:", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << shown;
    EXPECT_NE(shown.find("(1,47): error: undeclared identifier 'missing'"), std::string::npos) << shown;
    IDirect3DPixelShader9* ps = reinterpret_cast<IDirect3DPixelShader9*>(1);
    mRenderer->mDevice->GetPixelShader(&ps);
    EXPECT_EQ(ps, nullptr);
    EXPECT_EQ(broken->mPixelStage->mDevice, nullptr) << "an uncompiled stage holds no device";
}

// The same source compiles as both stages: a fault they share is one message, not two.
TEST_F(ShaderProgramTest, AFaultBothStagesShareIsShownOnce) {
    ASSERT_TRUE(StartRenderer());
    const std::string vertex = "float4x4 ProjMatrix;\nstruct V { float4 p : POSITION; };\n";
    // The first source lacks a semicolon, so neither stage can be parsed and both report the same
    // fault: one message. In the second the pixel stage alone uses an unknown name, again one. In
    // the third each stage has an unknown name of its own, which makes two.
    const struct {
        std::string source;
        std::size_t messages;
        bool vertexCompiled;
    } cases[] = {
        {vertex + "V VS(V v) { V o; o.p = mul(v.p, ProjMatrix); return o }\n"
                  "float4 PS(float4 c : COLOR0) : COLOR { return c; }",
         1, false},
        {vertex + "V VS(V v) { V o; o.p = mul(v.p, ProjMatrix); return o; }\n"
                  "float4 PS(float4 c : COLOR0) : COLOR { return c * missing; }",
         1, true},
        {vertex + "V VS(V v) { V o; o.p = mul(v.p, ProjMatrix) * other; return o; }\n"
                  "float4 PS(float4 c : COLOR0) : COLOR { return c * missing; }",
         2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        testing::internal::CaptureStderr();
        ShaderProgram* program = Make(c.source);
        // Activating inside the capture compiles the failed stage again, so a repeated message
        // would be counted as well.
        program->Activate();
        const std::string shown = testing::internal::GetCapturedStderr();
        std::size_t count = 0;
        for (std::size_t at = shown.find("): error:"); at != std::string::npos;
             at = shown.find("): error:", at + 1))
            ++count;
        EXPECT_EQ(count, c.messages) << shown;
        // Stops here if there is no vertex stage, since its flag is read two lines down.
        ASSERT_NE(program->mVertexStage, nullptr);
        EXPECT_FALSE(program->mPixelStage->mCompiled);
        EXPECT_EQ(program->mVertexStage->mCompiled, c.vertexCompiled);
    }
}

TEST_F(ShaderProgramTest, SourcesComeFromThePropertiesFolderAndAMissingOneIsTriedAgain) {
    InFolder folder(MakeTestFolder("shader-sources"));
    ASSERT_TRUE(StartRenderer());
    // The file does not exist yet. The failure must not be remembered, or the second call would
    // fail too.
    EXPECT_EQ(LoadShaderProgram("later"), nullptr);
    ASSERT_TRUE(WriteTestFile("properties/later.hlsl", kLevelShader));
    ShaderProgram* later = LoadShaderProgram("later");
    ASSERT_NE(later, nullptr);
    // The loaded program is the caller's to delete, so it is handed to the fixture's list.
    mPrograms.push_back(later);
    // Here the name includes the extension, which LoadShaderProgram adds by itself.
    EXPECT_EQ(ReadShaderSource("later.hlsl"), kLevelShader);
    EXPECT_TRUE(later->mPixelStage->mCompiled);
}

TEST_F(ShaderProgramTest, WithoutShaderSupportThereAreNoPrograms) {
    InFolder folder(MakeTestFolder("no-shaders"));
    // The source exists, so the null result below comes from the adapter and not from a missing
    // file.
    ASSERT_TRUE(WriteTestFile("properties/overlay.hlsl", kLevelShader));
    D3D9Adapter adapter = D3D9DefaultAdapter();
    adapter.caps.PixelShaderVersion = 0;
    adapter.caps.VertexShaderVersion = 0;
    // Must come before StartRenderer, which takes up the adapter. The fixture's TearDown clears
    // the list again.
    D3D9SetAdapters({adapter});
    ASSERT_TRUE(StartRenderer());
    EXPECT_FALSE(gShadersSupported);
    EXPECT_EQ(LoadShaderProgram("overlay"), nullptr);
}

std::string ContentShader(const char* name) {
    return ReadTestFile(std::string(BW_SOURCE_DIR) + "/content/data/properties/" + name);
}

// The sample's script shader compiles in both stages, and its clock reaches both.
TEST_F(ShaderProgramTest, TheSampleScriptShaderTakesItsClockInBothStages) {
    ASSERT_TRUE(StartRenderer());
    ShaderProgram* ripple = Make(ContentShader("ripple.hlsl"));
    ASSERT_TRUE(ripple->mPixelStage && ripple->mPixelStage->mCompiled);
    ASSERT_TRUE(ripple->mVertexStage && ripple->mVertexStage->mCompiled);
    // One call by name has to leave an entry in each of the two stages that read the constant.
    SetShaderConstant(120.0f, "Clock", ripple);
    EXPECT_EQ(ripple->mPixelStage->mStoredConstants.size(), 1u);
    EXPECT_EQ(ripple->mVertexStage->mStoredConstants.size(), 1u);
    Fill(mRenderer->GetScreenImage(), ripple, Rect(0, 0, 8, 8), Color(40, 80, 120));
    EXPECT_EQ(ShaderProgram::Current(), ripple);
}

// ---- the overlay and soft-light draw modes ----

float Channel(std::uint32_t pixel, int shift) {
    return static_cast<float>((pixel >> shift) & 0xFF) / 255.0f;
}

// Takes red, green, blue, alpha in 0..1 and builds an ARGB word, which is why the shifts run 16,
// 8, 0, 24. Values are clamped and then rounded to nearest: 0.5 becomes 127.5 + 0.5 = 128.
std::uint32_t Pack(const float rgba[4]) {
    std::uint32_t out = 0;
    const int shifts[4] = {16, 8, 0, 24};
    for (int i = 0; i < 4; ++i) {
        const double v = static_cast<double>(std::clamp(rgba[i], 0.0f, 1.0f)) * 255.0;
        out |= static_cast<std::uint32_t>(v + 0.5) << shifts[i];
    }
    return out;
}

// s is the source and d the backdrop, both without premultiplied alpha. The backdrop picks the
// branch: for s = 0.75, d = 0.25 gives 0.375 and d = 0.75 gives 1 - 2 * 0.25 * 0.25 = 0.875. The
// branches meet at d = 0.5, where the result is s.
float Overlay(float s, float d) {
    return d < 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
}

// A source of 0.5 leaves the backdrop as it is; darker ones lower it and lighter ones raise it
// towards lifted. The two forms of lifted meet at d = 0.25, where both give 0.5, so s = 1 turns
// 0.25 into 0.25 + 1 * (0.5 - 0.25) = 0.5.
float SoftLight(float s, float d) {
    const float lifted = d <= 0.25f ? ((16 * d - 12) * d + 4) * d : std::sqrt(d);
    return s <= 0.5f ? d - (1 - 2 * s) * d * (1 - d) : d + (2 * s - 1) * (lifted - d);
}

// The composite both programs make: the premultiplied source over the backdrop, its colour
// combined with the backdrop's by the rule.
std::uint32_t Composite(std::uint32_t source, std::uint32_t backdrop, float (*rule)(float, float)) {
    const float a = Channel(source, 24);
    float out[4];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        // The rules need the plain colour, so the alpha is divided out. A fully transparent source
        // takes 0, which avoids dividing by zero; the rule's result is then multiplied by a = 0
        // anyway.
        const float s = a > 0 ? Channel(source, shift) / a : 0;
        const float d = Channel(backdrop, shift);
        // Weights the backdrop by 1 - a and the rule's result by a. The backdrop colour is used as
        // stored, which fits the opaque backdrop of these tests.
        out[i] = d * (1 - a) + a * rule(s, d);
    }
    out[3] = a + Channel(backdrop, 24) * (1 - a);
    return Pack(out);
}

// Prepares the two draw mode programs, a backdrop already on the screen and a sprite, so that a
// test has to draw once and call Expect.
class BlendModeTest : public ShaderProgramTest {
protected:
    void SetUp() override {
        ShaderProgramTest::SetUp();
        // An assertion that fails in SetUp keeps the test body from running, so the members below
        // are set whenever a test uses them.
        ASSERT_TRUE(StartRenderer());
        mOverlay = Make(ContentShader("overlay.hlsl"));
        mSoftLight = Make(ContentShader("softlight.hlsl"));
        ASSERT_TRUE(mOverlay->mPixelStage && mOverlay->mPixelStage->mCompiled);
        ASSERT_TRUE(mSoftLight->mPixelStage && mSoftLight->mPixelStage->mCompiled);
        EXPECT_EQ(mOverlay->mVertexStage, nullptr);
        // Drawing in one of these modes looks up its program here. The table holds plain pointers;
        // the programs still belong to mPrograms.
        mModes = {{kDrawModeOverlay, mOverlay}, {kDrawModeSoftLight, mSoftLight}};
        Graphics::sDrawModePrograms = &mModes;
        // A gentle gradient backdrop, dark to light, so both sides of each rule are taken.
        std::vector<std::uint32_t> backdrop(static_cast<std::size_t>(kWidth * kHeight));
        // Red runs from 0 to 252 across and green from 0 to 235 down, while blue stays at 128,
        // just above the middle.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                backdrop[static_cast<std::size_t>(y * kWidth + x)] =
                    Argb(255, static_cast<std::uint32_t>(x * 4), static_cast<std::uint32_t>(y * 5), 128);
        Image* image = MakeImage(kWidth, kHeight, backdrop);
        mScreen = mRenderer->GetScreenImage();
        DrawState copy;
        copy.mDrawMode = kDrawModeCopy;
        mScreen->Blt(image, 0, 0, FRect(0, 0, kWidth, kHeight), Color::White, &copy);
        // Read back from the screen and not taken from the array above, so the expected values
        // start from what the blend really finds there.
        mBefore = ScreenPixels();
        // A translucent sprite whose colours run from dark to light.
        std::vector<std::uint32_t> sprite(16 * 16);
        // Alpha runs from 120 to 240, so no texel is fully opaque or fully transparent and both
        // terms of the composite count everywhere.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                sprite[static_cast<std::size_t>(y * 16 + x)] =
                    Argb(static_cast<std::uint32_t>(120 + 8 * x), static_cast<std::uint32_t>(16 * x),
                         static_cast<std::uint32_t>(255 - 12 * y), static_cast<std::uint32_t>(8 * (x + y)));
        mSprite = MakeImage(16, 16, sprite);
        // Read back after MakeImage has premultiplied them, which is the form Composite expects.
        mTexels = Pixels(mSprite);
    }

    // Every screen pixel: inside the clip and under the sprite placed at (left, top), the
    // composite; everywhere else what was there before.
    void Expect(const Rect& clip, int left, int top, float (*rule)(float, float)) {
        const std::vector<std::uint32_t> after = ScreenPixels();
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
                std::uint32_t want = mBefore[i];
                // The screen position turned into a sprite position; outside 0..15 the sprite does
                // not cover the pixel and the old value must remain.
                const int sx = x - left, sy = y - top;
                if (clip.Contains(x, y) && sx >= 0 && sx < 16 && sy >= 0 && sy < 16)
                    want = Composite(mTexels[static_cast<std::size_t>(sy * 16 + sx)], mBefore[i], rule);
                if (after[i] != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << after[i]
                                  << " instead of " << want;
            }
        EXPECT_EQ(wrong, 0);
    }

    ShaderProgram* mOverlay = nullptr;
    ShaderProgram* mSoftLight = nullptr;
    std::map<int, ShaderProgram*> mModes;
    Image* mScreen = nullptr;
    Image* mSprite = nullptr;
    // The screen before the draw under test, which serves both as the backdrop for Composite and
    // as the expected value of untouched pixels.
    std::vector<std::uint32_t> mBefore;
    std::vector<std::uint32_t> mTexels;
};

TEST_F(BlendModeTest, OverlayUnderAClip) {
    {
        // The inner block ends the life of the Graphics object before Expect reads the screen.
        Graphics g(mScreen);
        g.SetDrawMode(kDrawModeOverlay);
        g.ClipRect(10, 8, 30, 10);
        // The clip was set before this and stays where it is, while the drawing moves: (4, 5)
        // lands at (6, 6). The sprite covers 6 to 21 both ways, and the clip leaves x 10 to 21 and
        // y 8 to 17.
        g.Translate(2, 1);
        g.DrawImageShaderMode(mSprite, 4, 5, FRect(0, 0, 16, 16));
    }
    Expect(Rect(10, 8, 30, 10), 6, 6, Overlay);
}

TEST_F(BlendModeTest, SoftLightUnderATransformAndAClip) {
    {
        Graphics g(mScreen);
        g.SetDrawMode(kDrawModeSoftLight);
        g.ClipRect(20, 14, 40, 30);
        Matrix4 shift;
        shift.Translate(9, 4, 0);
        // The transform moves the sprite from (20, 20) to (29, 24) but not the clip set before it.
        // The sprite then covers x 29 to 44 and y 24 to 39, inside the clip's 20 to 59 and 14 to
        // 43, so it must appear whole; a clip moved along with it would end at the same place only
        // by chance.
        g.SetTransform(shift);
        g.DrawImageShaderMode(mSprite, 20, 20, FRect(0, 0, 16, 16));
    }
    Expect(Rect(20, 14, 40, 30), 29, 24, SoftLight);
}

} // namespace
