// The animated widgets' cost per frame at 60 Hz: 500 widgets of 64 x 64 pixels on the
// 1280 x 720 screen, each moving to one random place after another, fading in and out along an
// opacity wave and spinning, as one frame of the main loop runs them: the fixed updates the
// frame owes (100 a second), one smooth update, then the draw into the screen image and
// its present, all on one thread. The counters split the time between the updates and the draw.
//
// widgets500: the whole frame. widgets500_walk: the same frame drawn into a context that
// draws nothing, which leaves the widgets' own share: the walks, the motions and effects, the
// transforms and the drawing-context calls, without the device's pixel work.
//
// button_fades: the draw and present of a frame in which six buttons of 64 x 64 (a HUD's row)
// are half-way through the fade between their up and over pictures, over a full-screen picture.
// Each fade goes through a scratch image that comes back to the screen as one picture.

#include "base/MTRand.h"
#include "bench/support/BenchWindow.h"
#include "engine/DynamicWidget.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/WinUser.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
constexpr int kSprite = 64;
constexpr float kStepsPerFrame = 100.0f / 60.0f;

// A soft disc with a colour gradient, premultiplied as loaded images are, so every draw blends.
std::vector<std::uint32_t> DiscPixels() {
    std::vector<std::uint32_t> pixels(kSprite * kSprite);
    const float r = kSprite / 2.0f;
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
            const float a = d >= 1.0f ? 0.0f : 1.0f - d * d * d;
            const auto alpha = static_cast<std::uint32_t>(a * 255.0f);
            const auto blue = static_cast<std::uint32_t>(x * 255 / kSprite);
            pixels[static_cast<size_t>(y * kSprite + x)] = alpha << 24 | 0xC08000u | blue;
        }
    }
    return pixels;
}

// Moves on to another random place whenever it arrives.
class Wanderer : public DynamicWidget {
public:
    explicit Wanderer(Image* image)
        : DynamicWidget(RandomInt(kScreenWidth), RandomInt(kScreenHeight), image, 0.6f) {
        SetAngularVelocity(RandomFloatRange(-3.0f, 3.0f));
        SetOpacityRange(0.6f, 0.0f, 1.0f);
        AddOpacityWave(-1, 0.4f, RandomFloatRange(40.0f, 120.0f), -2, kKeep);
    }
    void UpdateSmoothSelf(float step) override {
        DynamicWidget::UpdateSmoothSelf(step);
        if (!IsMoving())
            MoveTo(static_cast<float>(RandomInt(kScreenWidth - kSprite)),
                   static_cast<float>(RandomInt(kScreenHeight - kSprite)), kKeep, 0.0f, 0.0f, 0.0f, false,
                   RandomFloatRange(2.0f, 6.0f));
    }
};

class Scene {
public:
    explicit Scene(int count) {
        D3D9SetRenderThreads(1);
        mApp.mWidth = kScreenWidth;
        mApp.mHeight = kScreenHeight;
        mWindow = bench::CreateBenchWindow(kScreenWidth, kScreenHeight);
        mRenderer = new D3DInterface(&mApp);
        mApp.mRenderer = mRenderer;
        mOk = mRenderer->Init(mWindow, true, false) == RESULT_OK;
        if (!mOk) return;
        mSprite = new Image();
        mSprite->SetBits(kSprite, kSprite, DiscPixels().data(), true);
        SeedRandom(1);
        mManager = mApp.mWidgetManager;
        mManager->mScreenImage = mRenderer->GetScreenImage();
        for (int i = 0; i < count; ++i)
            mManager->AddWidget(new Wanderer(mSprite));
    }
    ~Scene() {
        if (mManager != nullptr) mManager->RemoveAllWidgets(true, false);
        mApp.FlushDeferredDeletes();
        delete mSprite;
        mApp.mRenderer = nullptr;
        delete mRenderer;
        DestroyWindow(mWindow);
        D3D9SetRenderThreads(0);
    }

    // One frame of the main loop; the seconds spent updating and drawing are added up. With
    // pixels off the draw goes to a context without a destination.
    void Frame(bool pixels) {
        const auto start = std::chrono::steady_clock::now();
        mOwedSteps += kStepsPerFrame;
        while (mOwedSteps >= 1.0f) {
            mManager->UpdateFrame();
            mOwedSteps -= 1.0f;
        }
        mManager->UpdateFrameSmooth(kStepsPerFrame);
        const auto updated = std::chrono::steady_clock::now();
        if (pixels) {
            mManager->DrawScreen();
            mRenderer->Present(); // the frame's pixels are made by now at the latest
        } else {
            Graphics nowhere(nullptr);
            mManager->DrawWidgetsTo(&nowhere);
        }
        const auto drawn = std::chrono::steady_clock::now();
        mUpdateSeconds += std::chrono::duration<double>(updated - start).count();
        mDrawSeconds += std::chrono::duration<double>(drawn - updated).count();
    }

    KivoAppBase mApp;
    HWND mWindow = nullptr;
    D3DInterface* mRenderer = nullptr;
    WidgetManager* mManager = nullptr;
    Image* mSprite = nullptr;
    bool mOk = false;
    float mOwedSteps = 0.0f;
    double mUpdateSeconds = 0.0;
    double mDrawSeconds = 0.0;
};

void Widgets(benchmark::State& state, bool pixels) {
    Scene scene(500);
    if (!scene.mOk) {
        state.SkipWithError("the renderer did not start");
        return;
    }
    // Past the first frames, which make the textures.
    for (int i = 0; i < 10; ++i)
        scene.Frame(true);
    scene.mUpdateSeconds = scene.mDrawSeconds = 0.0;
    for (auto _ : state)
        scene.Frame(pixels);
    const double frames = static_cast<double>(state.iterations());
    state.counters["update_ms"] = scene.mUpdateSeconds * 1000.0 / frames;
    state.counters["draw_ms"] = scene.mDrawSeconds * 1000.0 / frames;
}

void ButtonFades(benchmark::State& state) {
    Scene scene(0);
    if (!scene.mOk) {
        state.SkipWithError("the renderer did not start");
        return;
    }
    std::vector<std::uint32_t> backdrop(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (size_t i = 0; i < backdrop.size(); ++i)
        backdrop[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    Image background;
    background.SetBits(kScreenHeight, kScreenWidth, backdrop.data(), true);
    scene.mManager->AddWidget(new DynamicWidget(0, 0, &background, 1.0f));
    Image over;
    over.SetBits(kSprite, kSprite, DiscPixels().data(), true);
    std::vector<ButtonWidget*> buttons;
    for (int i = 0; i < 6; ++i) {
        ButtonWidget* button =
            ButtonWidget::ButtonWidgetWithImages("", 20 + 82 * i, 14, scene.mSprite, nullptr, &over, nullptr);
        scene.mManager->AddWidget(button);
        buttons.push_back(button);
    }
    auto frame = [&] {
        for (ButtonWidget* button : buttons) {
            button->mIsOver = true;
            button->mFade = 0.5;
        }
        scene.mManager->MarkDirty();
        scene.mManager->DrawScreen();
        scene.mRenderer->Present();
    };
    for (int i = 0; i < 10; ++i)
        frame();
    for (auto _ : state)
        frame();
    scene.mManager->RemoveAllWidgets(true, false);
    scene.mApp.FlushDeferredDeletes();
}

BENCHMARK(ButtonFades)->Name("button_fades")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Widgets, pixels, true)->Name("widgets500")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Widgets, walk, false)->Name("widgets500_walk")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
