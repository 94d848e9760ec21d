// A scene's cost per frame at 60 Hz on one thread: a full-screen background and 40 scene
// objects of 96 x 96 pixels with soft edges, 10 of them in shining states whose scripts keep
// placing glints on the object's visible pixels, as one frame of the main loop runs them: the
// fixed updates the frame owes (100 a second), one smooth update, then the draw into the
// screen image and its present. The counters split the time between the updates and the draw.
//
// scene40: the whole frame.
// held_item: the same scene under the HUD, with a full page of six items in the inventory bar
// and one of them held, its large icon following the mouse, which moves every frame (holding
// an item redraws the whole screen every update).
// construct: held_item with the construction panel up, showing four components (each asking
// the scene at every update whether it still gives it), and a gift of three items always in
// flight to the bar.

#include "bench/support/MeasureFrames.h"
#include "game/scenes/ConstructPanel.h"
#include "game/scenes/Hud.h"
#include "game/scenes/Inventory.h"
#include "game/scenes/InventorySurface.h"
#include "game/scenes/NewInventoryItems.h"
#include "game/scenes/Scene.h"
#include "game/shell/GameStats.h"
#include "game/shell/SceneStats.h"
#include "game/shell/Universe.h"
#include "tests/support/HeadlessGame.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr int kEntities = 40;
constexpr int kShining = 10;
constexpr int kItems = 6;

const char* const kLibrary = R"(<animations>
<animation name="shine2">
  <loop>
    <loop count="sparkles">
      <get-point id="item" x="sx" y="sy" found="ok"/>
      <play animation="glint" x="sx" y="sy" if="ok"/>
      <pause time="6"/>
    </loop>
    <pause time="30"/>
  </loop>
</animation>
<animation name="new_inventory_items">
  <loop>
    <next-item/>
    <if cond="done"><break/></if>
    <load-item-page/>
    <add id="flying" image="icon" x="start-x" y="start-y"/>
    <change id="flying" property="x,y" end="dest-x,dest-y" time="200"/>
    <wait/>
    <add-item/>
    <remove id="flying"/>
  </loop>
  <check-construct/>
</animation>
<animation name="glint">
  <add id="g" image="glint" x="0" y="0" align="center" valign="center"/>
  <change id="g" property="opacity" end="0" time="40"/>
  <wait/>
</animation>
</animations>)";

// Straight alpha, as the files hold it: a gradient, and discs fading at their rims.
std::uint32_t Backdrop(int x, int y, int width, int height) {
    const auto r = static_cast<std::uint32_t>(40 + 80 * x / width);
    const auto b = static_cast<std::uint32_t>(90 + 100 * y / height);
    return 0xFF000000u | r << 16 | 0x4000u | b;
}
std::uint32_t Alpha(int x, int y, int width) {
    const float radius = static_cast<float>(width) / 2.0f;
    const float d =
        std::hypot(static_cast<float>(x) + 0.5f - radius, static_cast<float>(y) + 0.5f - radius) / radius;
    const float a = d >= 1.0f ? 0.0f : 1.0f - d * d * d;
    return static_cast<std::uint32_t>(a * 255.0f) << 24;
}
std::uint32_t Disc(int x, int y, int width, int) {
    return Alpha(x, y, width) | 0xC08040u;
}
std::uint32_t Glint(int x, int y, int width, int) {
    return Alpha(x, y, width) | 0xFFFFF0u;
}

class SceneBench {
public:
    explicit SceneBench(bool hud = false, bool construct = false) {
        mOk = mGame.WriteImage("backdrop", 1280, 720, Backdrop) && mGame.WriteImage("thing", 96, 96, Disc) &&
              mGame.WriteImage("glint", 9, 9, Glint);
        mGame.Write("properties/animations.xml", kLibrary);
        std::string assets = "<image name=\"backdrop\" path=\"images\"/>"
                             "<image name=\"thing\" path=\"images\"/><image name=\"glint\" path=\"images\"/>";
        std::string constants = "<int tag=\"opacity_threshold\" value=\"32\"/>";
        if (hud) WriteHud(&assets, &constants);
        if (construct) WriteConstruction(&assets, &constants);
        mGame.Write("properties/assets.xml", "<assets><persistent>" + assets + "</persistent></assets>");
        mGame.Write("properties/constants.xml", "<constants>" + constants + "</constants>");
        std::string scene =
            "<scenes count=\"1\"><scene name=\"bench\"><scene-state name=\"a\" background=\"backdrop\"/>";
        for (int i = 0; i < kEntities; ++i) {
            const int x = 40 + (i % 8) * 150;
            const int y = 60 + (i / 8) * 130;
            scene += "<object name=\"o" + std::to_string(i) +
                     "\"><object-state name=\"a\" image=\"thing\" x=\"" + std::to_string(x) + "\" y=\"" +
                     std::to_string(y) + "\"" + (i < kShining ? " shiny=\"2\"" : "") +
                     "><interaction action=\"x\" action-type=\"42\"/></object-state></object>";
        }
        mGame.Write("properties/scenes.xml", scene + "</scene></scenes>");
        mOk = mOk && mGame.Load() && mGame.DrawToScreen();
        if (!mOk) return;
        { SceneStats scenes(false); }
        { GameStats game; }
        gCurrentUniverse = &mUniverse;
        mManager = mGame.Manager();
        AnimationWidget* host = mGame.StartHost();
        host->AddWidget(new Scene(*FindSceneDefinition("bench")));
        if (!hud) return;
        host->AddWidget(new Hud());
        for (int i = 0; i < kItems; ++i)
            Inventory::GetCurrent()->GiveItem("item" + std::to_string(i), false);
        // The first item picked up by a click on its button.
        mManager->MouseMove(400, 660);
        mManager->MouseDown(400, 660, 1);
        mManager->MouseUp(400, 660, 1);
        mOk = InventorySurface::GetCurrent() != nullptr;
        if (construct) {
            mOk = mOk && Inventory::GetCurrent()->GetConstructPanel()->SetRecipe("kit", true);
            Gift();
        }
    }

    // The construction: a kit of four of the items, on its panel, and its layout.
    void WriteConstruction(std::string* assets, std::string* constants) {
        const auto image = [&](const std::string& name, int width, int height, auto pixel) {
            mOk = mGame.WriteImage(name, width, height, pixel) && mOk;
            *assets += "<image name=\"" + name + "\" path=\"images\"/>";
        };
        image("UI_build_bar", 520, 112, Backdrop);
        image("silhouette_kit", 84, 80, Disc);
        image("itemPulse", 96, 86, Glint);
        image("itemFound", 30, 30, Disc);
        std::string game = "<game><inventory name=\"kit\">";
        for (int i = 0; i < 4; ++i)
            game += "<construct name=\"part" + std::to_string(i) + "\"/>";
        mGame.Write("properties/game.xml", game + "</inventory></game>");
        for (int i = 0; i < 4; ++i)
            image("icon_part" + std::to_string(i), 64, 64, Disc);
        *constants += "<int tag=\"construct-panel-x\" value=\"380\"/>"
                      "<int tag=\"construct-panel-y\" value=\"-98\"/>"
                      "<int tag=\"construct-button-x\" value=\"120\"/>"
                      "<int tag=\"construct-button-y\" value=\"22\"/>"
                      "<int tag=\"construct-button-width\" value=\"96\"/>";
    }

    // A gift of three items from the top of the screen, again whenever the last one has landed.
    void Gift() {
        if (mGift.Get() != nullptr && mGift.Get()->mParent != nullptr) return;
        mGift.Set(dynamic_cast<NewInventoryItems*>(
            Inventory::GetCurrent()->GiveItems({"item1", "item2", "item3"}, 640.0f, 40.0f, false)));
    }

    // The HUD's pictures, at the sizes of the game's, and its layout.
    void WriteHud(std::string* assets, std::string* constants) {
        const auto image = [&](const std::string& name, int width, int height, auto pixel) {
            mOk = mGame.WriteImage(name, width, height, pixel) && mOk;
            *assets += "<image name=\"" + name + "\" path=\"images\"/>";
        };
        for (const char* base : {"IconHint", "IconMap", "IconBack", "IconMenu"})
            for (const char* suffix : {"Up", "Over", "Down", "Disabled"})
                image(std::string(base) + suffix, 72, 72, Disc);
        for (const char* base : {"LeftArrowButton", "RightArrowButton"})
            for (const char* suffix : {"Up", "Over", "Down", "Disabled"})
                image(std::string(base) + suffix, 44, 60, Disc);
        image("UI_hudpanel_inventory", 1280, 112, Backdrop);
        image("MinigameSkip", 160, 60, Disc);
        image("MinigameSkipTimer", 120, 8, Backdrop);
        for (int i = 0; i < kItems; ++i) {
            image("icon_item" + std::to_string(i), 64, 64, Disc);
            image("icon_large_item" + std::to_string(i), 96, 96, Disc);
        }
        *constants +=
            "<int tag=\"hud-button-x\" value=\"52\"/><int tag=\"hud-button-dx\" value=\"82\"/>"
            "<int tag=\"hud-button-y\" value=\"10\"/><int tag=\"skip-button-x\" value=\"1176\"/>"
            "<int tag=\"skip-button-y\" value=\"18\"/><int tag=\"inventory-center-x\" value=\"640\"/>"
            "<int tag=\"inventory-button-width\" value=\"96\"/>"
            "<int tag=\"inventory-button-height\" value=\"86\"/>"
            "<int tag=\"inventory-button-y\" value=\"24\"/>"
            "<int tag=\"inventory-arrow-dx\" value=\"356\"/>"
            "<int tag=\"inventory-arrow-y\" value=\"38\"/>";
    }

    // The mouse moves on a circle, a little every frame.
    void MoveMouse() {
        mMouseAngle += 0.05;
        mManager->MouseMove(640 + static_cast<int>(300 * std::cos(mMouseAngle)),
                            330 + static_cast<int>(200 * std::sin(mMouseAngle)));
    }
    ~SceneBench() {
        mGame.End();
        gCurrentUniverse = nullptr;
        ClearScenes();
    }

    HeadlessGame mGame{"bench-scenes", 1};
    WidgetManager* mManager = nullptr; // the game's
    Universe mUniverse;
    bool mOk = false;
    WeakWidget<NewInventoryItems> mGift;
    double mMouseAngle = 0.0;
};

void Scene40(benchmark::State& state) {
    SceneBench bench;
    if (!bench.mOk) {
        state.SkipWithError("the scene or the renderer did not start");
        return;
    }
    // Past the first frames, which make the textures, and into the shines' steady state.
    bench::MeasureFrames(state, bench.mGame, 120);
}

BENCHMARK(Scene40)->Name("scene40")->Unit(benchmark::kMillisecond);

void HeldItem(benchmark::State& state) {
    SceneBench bench(true);
    if (!bench.mOk) {
        state.SkipWithError("the scene, the HUD or the renderer did not start");
        return;
    }
    bench::MeasureFrames(state, bench.mGame, 120, [&] { bench.MoveMouse(); });
}

BENCHMARK(HeldItem)->Name("held_item")->Unit(benchmark::kMillisecond);

void Construct(benchmark::State& state) {
    SceneBench bench(true, true);
    if (!bench.mOk) {
        state.SkipWithError("the scene, the HUD, the panel or the renderer did not start");
        return;
    }
    bench::MeasureFrames(state, bench.mGame, 120, [&] {
        bench.MoveMouse();
        bench.Gift();
    });
}

BENCHMARK(Construct)->Name("construct")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
