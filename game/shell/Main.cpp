// The program entry, until the game's own application class takes its place: one
// application object of a minimal class, initialised, started and deleted.

#include "base/Transform2D.h"
#include "base/Utilities.h"
#include "engine/ConfigStats.h"
#include "framework/KivoAppBase.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ShaderProgram.h"
#include "platform/win32/WinUser.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// The screen until the engine's menus exist: the sample backdrop over the whole screen, its
// vignette, the logo and a sparkle circling it, drawn straight through the image slots, and
// two glows beside the logo in the overlay and soft-light draw modes.
class ShellScreen : public Widget {
public:
    explicit ShellScreen(KivoAppBase* app)
        : mBackdrop(app->GetImage("images\\sample_backdrop")),
          mVignette(app->GetImage("images\\sample_vignette")), mLogo(app->GetImage("images\\sample_logo")),
          mSparkle(app->GetImage("images\\sample_sparkle")), mGlow(app->GetImage("images\\sample_glow")) {
        Resize(0, 0, app->mWidth, app->mHeight);
        mMouseVisible = false;
    }
    ~ShellScreen() override {
        delete mBackdrop;
        delete mVignette;
        delete mLogo;
        delete mSparkle;
        delete mGlow;
    }

    void UpdateSelf() override {
        ++mSteps;
        if (mSparkle || mGlow) MarkDirty();
    }

    void Draw(Graphics* g) override {
        ImageInterface* screen = g->mDestination;
        const FRect clip = g->mClipRect;
        const FRect whole(0, 0, static_cast<float>(mWidth), static_cast<float>(mHeight));
        DrawState normal;
        DrawState additive;
        additive.mDrawMode = kDrawModeAdditive;
        auto sourceOf = [](Image* image) {
            return FRect(0, 0, static_cast<float>(image->mWidth), static_cast<float>(image->mHeight));
        };
        if (mBackdrop)
            screen->StretchBlt(mBackdrop, whole, sourceOf(mBackdrop), clip, Color::White, &normal);
        else
            screen->FillRect(Rect(0, 0, mWidth, mHeight), Color(24, 28, 40), &normal);
        if (mVignette) screen->StretchBlt(mVignette, whole, sourceOf(mVignette), clip, Color::White, &normal);
        const float centreX = mWidth / 2.0f;
        const float centreY = mHeight / 2.0f;
        if (mLogo) {
            const FRect logo(centreX - mLogo->mWidth * 2.0f, centreY - mLogo->mHeight * 2.0f,
                             mLogo->mWidth * 4.0f, mLogo->mHeight * 4.0f);
            screen->StretchBlt(mLogo, logo, sourceOf(mLogo), clip, Color::White, &normal);
        }
        if (mSparkle) {
            const float angle = static_cast<float>(mSteps) * 0.01f;
            const float x = centreX + std::cos(angle) * 260.0f - mSparkle->mWidth;
            const float y = centreY + std::sin(angle) * 140.0f - mSparkle->mHeight;
            const FRect sparkle(x, y, mSparkle->mWidth * 2.0f, mSparkle->mHeight * 2.0f);
            screen->StretchBlt(mSparkle, sparkle, sourceOf(mSparkle), clip, Color::White, &additive);
        }
        if (mGlow) {
            // Clipped to the glow's reach: the shader modes composite the whole clip.
            for (int side = 0; side < 2; ++side) {
                const float x = centreX + (side == 0 ? -380.0f : 380.0f);
                const float scale = 7.0f + std::sin(static_cast<float>(mSteps) * 0.02f + 3.0f * side);
                Graphics blend(*g);
                blend.SetDrawMode(side == 0 ? kDrawModeOverlay : kDrawModeSoftLight);
                blend.ClipRect(x - 180.0f, centreY - 180.0f, 360.0f, 360.0f);
                Transform2D turn;
                turn.Scale(scale, scale);
                turn.Rotate(static_cast<float>(mSteps) * (side == 0 ? 0.004f : -0.004f));
                blend.DrawImageShaderModeTransformed(mGlow, turn, sourceOf(mGlow), x, centreY);
            }
        }
    }

private:
    Image* mBackdrop; // owned, each may be null
    Image* mVignette;
    Image* mLogo;
    Image* mSparkle;
    Image* mGlow;
    int mSteps = 0;
};

class ShellApp : public KivoAppBase {
public:
    ShellApp() {
        mCompanyName = "Velmor";
        mProductName = "Brindlewick";
        mTitle = "Brindlewick";
        mRegistryKey = mCompanyName + "\\" + mProductName;
        mWidth = 1280;
        mHeight = 720;
        mMusicVolume = 0.4;
        mWidgetManager->mIgnoreRightAndMiddle = true;
        // For scripted runs: close the window after this many milliseconds.
        if (const char* after = std::getenv("BRINDLEWICK_CLOSE_AFTER_MS")) mCloseAfter = std::atoi(after);
    }

    ~ShellApp() override {
        Graphics::sDrawModePrograms = nullptr;
        DeleteBlendShaders();
    }

    void ReadConfigHook() override { ConfigStats config; }

    // The draw-mode programs, remade for every new renderer (the engine's application will
    // take this over).
    void PostRendererInitHook() override {
        DeleteBlendShaders();
        for (const auto& [mode, name] :
             {std::pair{kDrawModeOverlay, "overlay"}, std::pair{kDrawModeSoftLight, "softlight"}})
            if (ShaderProgram* program = LoadShaderProgram(name)) mBlendShaders[mode] = program;
        Graphics::sDrawModePrograms = &mBlendShaders;
    }

    void InitDoneHook() override {
        KivoAppBase::InitDoneHook();
        mWidgetManager->AddWidget(new ShellScreen(this));
    }

    void UpdateFrames() override {
        KivoAppBase::UpdateFrames();
        if (mCloseAfter > 0 && !mClosePosted &&
            static_cast<int>(GetTickCount() - mStartTick) >= mCloseAfter) {
            mClosePosted = true;
            PostMessageA(mMainWindow, WM_CLOSE, 0, 0);
        }
    }

    void HandleNotifyMessage(WPARAM wParam, LPARAM lParam) override {
        DebugPrint("Another instance asked for the window\r\n");
        KivoAppBase::HandleNotifyMessage(wParam, lParam);
    }

private:
    void DeleteBlendShaders() {
        for (const auto& [mode, program] : mBlendShaders)
            delete program;
        mBlendShaders.clear();
    }

    std::map<int, ShaderProgram*> mBlendShaders; // owned
    int mCloseAfter = 0;
    bool mClosePosted = false;
};

} // namespace

int main(int argc, char** argv) {
    SetCommandLineFromArgs(argc, argv);
    gHInstance = GetModuleHandleA(nullptr);
    KivoAppBase* app = new ShellApp();
    app->Init();
    app->Start();
    delete app;
    return 0;
}
