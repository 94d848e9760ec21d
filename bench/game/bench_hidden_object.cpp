// The hidden-object game's costs, on one thread. Run: build/bench/bench_hidden_object
//
// hog60: one frame at 60 Hz of a hidden-object screen of 60 objects of 64 x 64 with soft
//   edges over a full-screen picture, 12 of them on the find list, whose rows stand in a panel
//   at the bottom of the screen over a HUD layer: the fixed updates the frame owes (100 a
//   second), one smooth update, the draw and its present. The counters split the time between
//   the updates and the draw. The HUD is a stand-in of two pictures (the real one is built
//   apart), which takes the find list into its panel as the real one does.
// hint400: one hint search on a 400 x 400 object turned by 30 degrees whose right half lies
//   under another object, among 30 more objects of the picture.
// blur: the popup backdrop's blur of a full screen; blur_memcpy copies the same screen once,
//   its yardstick.

#include "engine/Assets.h"
#include "engine/PassiveWidget.h"
#include "engine/ScriptRunner.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/effects/BlurScreenImage.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/HiddenObjectItem.h"
#include "game/scenes/HiddenObjectScene.h"
#include "game/scenes/HiddenObjectScreen.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/Universe.h"
#include "graphics/D3DInterface.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "platform/d3d9/D3D9Control.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::uint32_t> ScreenPixels() {
    std::vector<std::uint32_t> pixels(1280u * 720u);
    std::uint32_t seed = 99;
    for (std::uint32_t& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = seed | 0xFF000000u;
    }
    return pixels;
}

// The popup backdrop's blur of a full screen, on one thread.
void blur(benchmark::State& state) {
    const std::vector<std::uint32_t> source = ScreenPixels();
    for (auto _ : state) {
        std::vector<std::uint32_t> out = BlurScreenPixels(source.data(), 1280, 720);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(blur)->Unit(benchmark::kMillisecond);

// The yardstick of the blur: copying the same screen once.
void blur_memcpy(benchmark::State& state) {
    const std::vector<std::uint32_t> source = ScreenPixels();
    std::vector<std::uint32_t> out(source.size());
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), source.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(blur_memcpy)->Unit(benchmark::kMillisecond);

bool WriteImage(const std::string& path, int width, int height, std::uint32_t (*pixel)(int, int, int, int)) {
    ImageData data;
    if (!data.Create(width, height)) return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.Bits()[y * width + x] = pixel(x, y, width, height);
    return WritePngImage(path, data);
}

std::uint32_t Opaque(int x, int y, int, int) {
    return 0xFF000000u | static_cast<std::uint32_t>(x & 0xFF) << 16 | static_cast<std::uint32_t>(y & 0xFF);
}
// A rounded shape with soft edges, as the pictures' objects are.
std::uint32_t Blob(int x, int y, int width, int height) {
    const double dx = (x + 0.5 - width / 2.0) / (width / 2.0);
    const double dy = (y + 0.5 - height / 2.0) / (height / 2.0);
    const double d = std::pow(std::pow(std::fabs(dx), 4) + std::pow(std::fabs(dy), 4), 0.25);
    const double a = d >= 1.0 ? 0.0 : std::fmin(1.0, (1.0 - d) * 8.0);
    return static_cast<std::uint32_t>(a * 255.0) << 24 | 0x8A6240u;
}

class HintBench {
public:
    HintBench() {
        D3D9SetRenderThreads(1);
        const char* tmp = std::getenv("TMPDIR");
        mFolder =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlewick-bench-hog-" + std::to_string(getpid());
        std::filesystem::create_directories(mFolder + "/properties");
        std::filesystem::create_directories(mFolder + "/images");
        mOk = WriteImage(mFolder + "/images/attic.png", 1280, 720, Opaque) &&
              WriteImage(mFolder + "/images/big.png", 400, 400, Blob) &&
              WriteImage(mFolder + "/images/cover.png", 240, 440, Blob) &&
              WriteImage(mFolder + "/images/small.png", 90, 70, Blob);
        Write("properties/animations.xml", "<animations/>");
        Write("properties/assets.xml",
              "<assets><persistent><image name=\"attic\" path=\"images\"/>"
              "<image name=\"big\" path=\"images\"/><image name=\"cover\" path=\"images\"/>"
              "<image name=\"small\" path=\"images\"/></persistent></assets>");
        Write("properties/constants.xml",
              "<constants><int tag=\"opacity_threshold\" value=\"32\"/></constants>");
        // The cover first, so it is drawn and hit above the turned object; its left edge at the
        // object's middle.
        std::string picture = "<scenes count=\"1\"><scene background=\"attic\">"
                              "<scene-instance name=\"bench\" list-based=\"true\"/>"
                              "<object name=\"cover\" image=\"cover\" x=\"640\" y=\"140\">"
                              "<object-instance value=\"0\"/></object>"
                              "<object name=\"big\" image=\"big\" x=\"440\" y=\"160\" angle=\"30\">"
                              "<object-instance value=\"2\"/></object>";
        for (int i = 0; i < 30; ++i)
            picture += "<object name=\"o" + std::to_string(i) + "\" image=\"small\" x=\"" +
                       std::to_string(20 + (i % 10) * 125) + "\" y=\"" + std::to_string(20 + (i / 10) * 280) +
                       "\"><object-instance value=\"1\"/></object>";
        Write("properties/hiddenobject.xml", picture + "</scene></scenes>");
        mRunner = std::make_unique<ScriptRunner>();
        mOk = mOk && mRunner->Load(mFolder, nullptr);
        if (!mOk) return;
        { HiddenObjectStats hiddenObjects(false); }
        gCurrentUniverse = &mUniverse;
        AnimationWidget* host = mRunner->Start(new AnimationWidget("", 0, 0, 0));
        host->Resize(0, 0, 1280, 720);
        mUniverse.HogProgress("bench").mListed = {"big"};
        auto* scene = new HiddenObjectScene(*FindHiddenObjectScene("bench"), 0, 0);
        host->AddWidget(scene);
        for (HiddenObjectItem* item : scene->GetItems())
            if (item->GetName() == "big") mItem = item;
        mOk = mItem != nullptr;
    }
    ~HintBench() {
        if (mRunner) mRunner->Start(nullptr);
        mRunner.reset();
        gCurrentUniverse = nullptr;
        ClearHiddenObjectScenes();
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
        D3D9SetRenderThreads(0);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream out(mFolder + "/" + name, std::ios::binary | std::ios::trunc);
        out << text;
    }

    std::string mFolder;
    std::unique_ptr<ScriptRunner> mRunner;
    Universe mUniverse;
    HiddenObjectItem* mItem = nullptr;
    bool mOk = false;
};

void Hint400(benchmark::State& state) {
    HintBench bench;
    if (!bench.mOk) {
        state.SkipWithError("the picture did not load");
        return;
    }
    WidgetPoint target{};
    for (auto _ : state) {
        target = bench.mItem->FindHintTarget();
        benchmark::DoNotOptimize(target);
    }
    // Left of the cover, on the turned object.
    state.counters["target_x"] = target.x;
    state.counters["target_y"] = target.y;
}
BENCHMARK(Hint400)->Name("hint400")->Unit(benchmark::kMillisecond);

// The HUD as the screen reaches it: a layer with a panel that takes the find list.
class PanelHud : public GameHud {
public:
    void HandleScriptEvent(const std::string&) override {}
    void OnSceneEntered(const std::string&) override {}
    void EnableSkipButton(bool) override {}
    void ShowSkipButton() override {}
    void HideSkipButton() override {}
    void PushInventory(int) override {}
    void RemovePanelContent(int) override {}
    void SetHudVisible(bool) override {}
    bool IsHintRecharging() override { return false; }
    void StartHintRecharge() override {}
    void FinishHintRecharge() override {}
    Widget* GetHudWidget() override { return mHud; }
    Widget* GetPanelWidget() override { return mPanel; }
    Widget* GetMapButton() override { return nullptr; }
    Widget* GetBackButton() override { return nullptr; }
    void PushScreen() override {}
    void PopScreen() override {}
    void CenterPanelLayout() override {}
    void DefaultLayout() override {}
    void SetHintRechargeVisible(bool) override {}
    bool PushPanelWidget(Widget* widget, int) override {
        if (mPanel == nullptr) return false;
        mPanel->AddWidget(widget);
        return true;
    }
    PassiveWidget* mHud = nullptr;   // in the host
    PassiveWidget* mPanel = nullptr; // in the HUD
};

constexpr float kStepsPerFrame = 100.0f / 60.0f;

std::uint32_t Row(int x, int y, int width, int height) {
    const bool edge = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
    return edge ? 0xFFE0C080u : 0xC0402818u;
}
std::uint32_t Panel(int x, int, int width, int) {
    return 0xFF000000u | static_cast<std::uint32_t>(60 + 40 * x / width) << 16 | 0x3020u;
}

class ScreenBench {
public:
    ScreenBench() {
        D3D9SetRenderThreads(1);
        const char* tmp = std::getenv("TMPDIR");
        mFolder =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlewick-bench-hog60-" + std::to_string(getpid());
        std::filesystem::create_directories(mFolder + "/properties");
        std::filesystem::create_directories(mFolder + "/images");
        mOk = WriteImage(mFolder + "/images/attic.png", 1280, 720, Opaque) &&
              WriteImage(mFolder + "/images/thing.png", 64, 64, Blob) &&
              WriteImage(mFolder + "/images/row.png", 180, 30, Row) &&
              WriteImage(mFolder + "/images/panel.png", 1280, 110, Panel);
        Write("properties/animations.xml",
              "<animations><animation name=\"list_item\"><add id=\"up\" image=\"row\"/></animation>"
              "<animation name=\"list_item_already_done\"><add id=\"up\" image=\"row\"/></animation>"
              "</animations>");
        Write("properties/assets.xml",
              "<assets><persistent><image name=\"attic\" path=\"images\"/><image name=\"thing\" "
              "path=\"images\"/>"
              "<image name=\"row\" path=\"images\"/><image name=\"panel\" path=\"images\"/>"
              "</persistent></assets>");
        Write("properties/constants.xml",
              "<constants><int tag=\"opacity_threshold\" value=\"32\"/><int tag=\"hog-items\" value=\"12\"/>"
              "<int tag=\"list-item-x\" value=\"60\"/><int tag=\"list-item-y\" value=\"8\"/>"
              "<int tag=\"list-item-dx\" value=\"200\"/><int tag=\"list-item-dy\" value=\"32\"/>"
              "<int tag=\"list-item-rows\" value=\"3\"/></constants>");
        std::string picture = "<scenes count=\"1\"><scene background=\"attic\">"
                              "<scene-instance name=\"bench\" list-based=\"true\"/>";
        for (int i = 0; i < 60; ++i)
            picture += "<object name=\"o" + std::to_string(i) + "\" image=\"thing\" x=\"" +
                       std::to_string(20 + (i % 12) * 104) + "\" y=\"" + std::to_string(20 + (i / 12) * 110) +
                       "\" angle=\"" + std::to_string((i * 37) % 360) +
                       "\"><object-instance value=\"1\"/></object>";
        Write("properties/hiddenobject.xml", picture + "</scene></scenes>");
        mRunner = std::make_unique<ScriptRunner>();
        mOk = mOk && mRunner->Load(mFolder, nullptr) && mRunner->App()->mRenderer != nullptr;
        if (!mOk) return;
        { HiddenObjectStats hiddenObjects(false); }
        gCurrentUniverse = &mUniverse;
        std::srand(7);
        mManager = mRunner->App()->mWidgetManager;
        mManager->mScreenImage = mRunner->App()->mRenderer->GetScreenImage();
        AnimationWidget* host = mRunner->Start(new AnimationWidget("", 0, 0, 0));
        host->Resize(0, 0, 1280, 720);
        mHud.mHud = new PassiveWidget(0, 0, nullptr, false);
        mHud.mHud->Resize(0, 0, 1280, 720);
        mHud.mHud->mZOrder = 5;
        mHud.mPanel = new PassiveWidget(0, 610, GetImageByName("panel"), true);
        mHud.mHud->AddWidget(mHud.mPanel);
        host->AddWidget(mHud.mHud);
        SetGameHud(&mHud);
        host->AddWidget(new HiddenObjectScreen("bench", 640, 360));
        mOk = HiddenObjectScreen::GetCurrent() != nullptr &&
              HiddenObjectScreen::GetCurrent()->GetFindList() != nullptr;
    }
    ~ScreenBench() {
        if (mRunner) mRunner->Start(nullptr);
        mRunner.reset();
        SetGameHud(nullptr);
        gCurrentUniverse = nullptr;
        ClearHiddenObjectScenes();
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
        D3D9SetRenderThreads(0);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream out(mFolder + "/" + name, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // One frame of the main loop; the seconds spent updating and drawing are added up.
    void Frame() {
        const auto start = std::chrono::steady_clock::now();
        mOwedSteps += kStepsPerFrame;
        while (mOwedSteps >= 1.0f) {
            mManager->UpdateFrame();
            mOwedSteps -= 1.0f;
        }
        mManager->UpdateFrameSmooth(kStepsPerFrame);
        mRunner->App()->FlushDeferredDeletes();
        const auto updated = std::chrono::steady_clock::now();
        mManager->MarkDirty();
        mManager->DrawScreen();
        mRunner->App()->mRenderer->Present();
        const auto drawn = std::chrono::steady_clock::now();
        mUpdateSeconds += std::chrono::duration<double>(updated - start).count();
        mDrawSeconds += std::chrono::duration<double>(drawn - updated).count();
    }

    std::string mFolder;
    std::unique_ptr<ScriptRunner> mRunner;
    WidgetManager* mManager = nullptr;
    PanelHud mHud;
    Universe mUniverse;
    bool mOk = false;
    float mOwedSteps = 0.0f;
    double mUpdateSeconds = 0.0;
    double mDrawSeconds = 0.0;
};

void Hog60(benchmark::State& state) {
    ScreenBench bench;
    if (!bench.mOk) {
        state.SkipWithError("the screen or the renderer did not start");
        return;
    }
    // Past the first frames, which make the textures.
    for (int i = 0; i < 60; ++i)
        bench.Frame();
    bench.mUpdateSeconds = bench.mDrawSeconds = 0.0;
    for (auto _ : state)
        bench.Frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["update_ms"] = bench.mUpdateSeconds * 1000.0 / frames;
    state.counters["draw_ms"] = bench.mDrawSeconds * 1000.0 / frames;
}
BENCHMARK(Hog60)->Name("hog60")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
