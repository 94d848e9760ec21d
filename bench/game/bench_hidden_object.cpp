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

#include "bench/support/MeasureFrames.h"
#include "engine/Assets.h"
#include "engine/PassiveWidget.h"
#include "game/effects/BlurScreenImage.h"
#include "game/scenes/HiddenObjectItem.h"
#include "game/scenes/HiddenObjectScene.h"
#include "game/scenes/HiddenObjectScreen.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/Universe.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/QuietGameHud.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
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
        mOk = mGame.WriteImage("attic", 1280, 720, Opaque) && mGame.WriteImage("big", 400, 400, Blob) &&
              mGame.WriteImage("cover", 240, 440, Blob) && mGame.WriteImage("small", 90, 70, Blob);
        mGame.Write("properties/animations.xml", "<animations/>");
        mGame.Write("properties/assets.xml",
                    "<assets><persistent><image name=\"attic\" path=\"images\"/>"
                    "<image name=\"big\" path=\"images\"/><image name=\"cover\" path=\"images\"/>"
                    "<image name=\"small\" path=\"images\"/></persistent></assets>");
        mGame.Write("properties/constants.xml",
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
        mGame.Write("properties/hiddenobject.xml", picture + "</scene></scenes>");
        mOk = mOk && mGame.Load();
        if (!mOk) return;
        { HiddenObjectStats hiddenObjects(false); }
        gCurrentUniverse = &mUniverse;
        AnimationWidget* host = mGame.StartHost();
        mUniverse.HogProgress("bench").mListed = {"big"};
        auto* scene = new HiddenObjectScene(*FindHiddenObjectScene("bench"), 0, 0);
        host->AddWidget(scene);
        for (HiddenObjectItem* item : scene->GetItems())
            if (item->GetName() == "big") mItem = item;
        mOk = mItem != nullptr;
    }
    ~HintBench() {
        mGame.End();
        gCurrentUniverse = nullptr;
        ClearHiddenObjectScenes();
    }

    HeadlessGame mGame{"bench-hog", 1};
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
class PanelHud : public QuietGameHud {
public:
    Widget* GetHudWidget() override { return mHud; }
    Widget* GetPanelWidget() override { return mPanel; }
    bool PushPanelWidget(Widget* widget, int) override {
        if (mPanel == nullptr) return false;
        mPanel->AddWidget(widget);
        return true;
    }
    PassiveWidget* mHud = nullptr;   // in the host
    PassiveWidget* mPanel = nullptr; // in the HUD
};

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
        mOk = mGame.WriteImage("attic", 1280, 720, Opaque) && mGame.WriteImage("thing", 64, 64, Blob) &&
              mGame.WriteImage("row", 180, 30, Row) && mGame.WriteImage("panel", 1280, 110, Panel);
        mGame.Write("properties/animations.xml",
                    "<animations><animation name=\"list_item\"><add id=\"up\" image=\"row\"/></animation>"
                    "<animation name=\"list_item_already_done\"><add id=\"up\" image=\"row\"/></animation>"
                    "</animations>");
        mGame.Write("properties/assets.xml",
                    "<assets><persistent><image name=\"attic\" path=\"images\"/><image name=\"thing\" "
                    "path=\"images\"/>"
                    "<image name=\"row\" path=\"images\"/><image name=\"panel\" path=\"images\"/>"
                    "</persistent></assets>");
        mGame.Write(
            "properties/constants.xml",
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
        mGame.Write("properties/hiddenobject.xml", picture + "</scene></scenes>");
        mOk = mOk && mGame.Load() && mGame.DrawToScreen();
        if (!mOk) return;
        { HiddenObjectStats hiddenObjects(false); }
        gCurrentUniverse = &mUniverse;
        std::srand(7);
        AnimationWidget* host = mGame.StartHost();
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
        mGame.End();
        SetGameHud(nullptr);
        gCurrentUniverse = nullptr;
        ClearHiddenObjectScenes();
    }

    HeadlessGame mGame{"bench-hog60", 1};
    PanelHud mHud;
    Universe mUniverse;
    bool mOk = false;
};

void Hog60(benchmark::State& state) {
    ScreenBench bench;
    if (!bench.mOk) {
        state.SkipWithError("the screen or the renderer did not start");
        return;
    }
    // Past the first frames, which make the textures.
    bench::MeasureFrames(state, bench.mGame, 60);
}
BENCHMARK(Hog60)->Name("hog60")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
