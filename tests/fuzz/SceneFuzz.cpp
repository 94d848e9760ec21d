// Random "scenes.xml" files on a headless scene: the first scene the reader accepts is built on
// a fresh universe over a fixed script library (cursors, dialogs, shines, transitions, waits,
// the badge) and fixed pictures, then a fixed list of clicks and item drops is played with a
// bounded number of updates between them, and the scene is finally removed while whatever it
// started still runs. Whatever the types, cursors, states, offsets, points and numbers,
// nothing may crash or hang.
#include "engine/OverlayAnimation.h"
#include "engine/Script.h"
#include "engine/ScriptRunner.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/minigames/Minigame.h"
#include "game/scenes/ActionAnimationFactory.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameInventory.h"
#include "game/scenes/GameParty.h"
#include "game/scenes/MinigameFactory.h"
#include "game/scenes/RainFactory.h"
#include "game/scenes/Scene.h"
#include "game/scenes/SceneItem.h"
#include "game/shell/GameStats.h"
#include "game/shell/InGameHost.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/MinigameStats.h"
#include "game/shell/SceneStats.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/OverlayActionFactory.h"
#include "tests/support/QuietGameHud.h"
#include "tests/support/QuietInGameHost.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

constexpr int kUpdatesBetween = 3;
constexpr int kUpdatesAfter = 30;

// Every script ends within a few updates unless it waits for good, as the game's do.
const char* const kLibrary = R"(<animations>
<animation name="scene_cursor0"><persist/></animation>
<animation name="scene_cursor1"><pause time="2"/></animation>
<animation name="dialog_cursor"><persist/></animation>
<animation name="character_dialog"><pause time="4"/></animation>
<animation name="character_topdialog"><signal message="complete"/><pause time="3"/></animation>
<animation name="character_bottomdialog"><pause time="2"/></animation>
<animation name="tooltip_dialog"><pause time="1"/></animation>
<animation name="achievement_item"><set id="item" property="x" value="10"/><pause time="3"/></animation>
<animation name="act"><signal message="hide-hud"/><pause time="5"/></animation>
<animation name="gift"><pause time="3"/></animation>
<animation name="shine1"><add id="spark" image="dot"/><persist/></animation>
<animation name="shine2"><loop count="3"><add id="s" image="dot"/></loop><pause time="2"/></animation>
<animation name="object_transition1"><change id="old" property="opacity" end="0" time="3"/><wait/></animation>
<animation name="object_transition2"><signal message="get-new-objects"/><signal message="complete"/><pause time="2"/></animation>
<animation name="fade"><pause time="2"/></animation>
<animation name="flash"><change id="screenshot" property="opacity" end="0" time="3"/><wait/></animation>
<animation name="wait_for_transition"><persist/></animation>
<animation name="scene_clear"><persist/></animation>
<animation name="scene_clear_gone"><pause time="1"/></animation>
<animation name="rainy"><signal message="rain-close"/><signal message="hide-scene-clear"/><persist/></animation>
<animation name="names"><scene-object id="a"/><scene-trigger id="t"/><persist/></animation>
</animations>)";

class Inventory : public GameInventory {
public:
    AnimationWidget* GiveItems(const std::vector<std::string>&, float, float, bool) override { return Add(); }
    AnimationWidget* StartConstruct(const std::string&, float, float) override { return Add(); }
    void RemoveItem(const std::string&) override {}
    bool IsHoldingItem(const std::string&) override { return false; }
    void ReleaseHeldItem() override {}
    Widget* FindButton(const std::string&) override { return nullptr; }
    WidgetPoint GetItemPosition(const std::string&) override { return {}; }
    AnimationWidget* Add() {
        if (mParent == nullptr) return nullptr;
        auto* overlay = new OverlayAnimation("gift");
        mParent->AddWidget(overlay);
        return overlay;
    }
    WidgetContainer* mParent = nullptr;
};
// The minigame of a scene-state only shows its entities.
class PlainMinigame : public Minigame {
public:
    explicit PlainMinigame(const MinigameSceneRecord& definition) : Minigame(definition) {
        Resize(0, 0, 640, 360);
    }
    void Setup() override {}
};
class Minigames : public MinigameFactory {
public:
    Minigame* CreateMinigame(const MinigameSceneRecord& definition) override {
        return new PlainMinigame(definition);
    }
};
class Rain : public RainFactory {
public:
    Widget* CreateRain(int, float y) override {
        return new DynamicWidget(0, static_cast<int>(y), nullptr, 1.0f);
    }
};

struct Harness {
    Harness() {
        ScriptRunner::UseHeadlessEnvironment();
        start = std::filesystem::current_path().string();
        game.WriteImage("wall", 1280, 720, 0xFF303030u);
        game.WriteImage("box", 120, 90, 0xFFC08040u);
        game.WriteImage("dot", 3, 3, 0xFFFFFFFFu);
        game.Write("properties/animations.xml", kLibrary);
        game.Write("properties/assets.xml", "<assets><persistent><image name=\"wall\" path=\"images\"/>"
                                            "<image name=\"box\" path=\"images\" cols=\"2\"/>"
                                            "<image name=\"dot\" path=\"images\"/></persistent></assets>");
        game.Write("properties/constants.xml",
                   "<constants><int tag=\"opacity_threshold\" value=\"32\"/></constants>");
        game.Write("properties/game.xml",
                   "<game><character name=\"wren\"/><inventory name=\"rope\" uses=\"3\"/></game>");
        // One embeddable minigame with an entity of its own.
        game.Write("properties/minigames.xml",
                   "<scenes count=\"1\"><scene name=\"m\" minigame=\"interpreter\"><trigger name=\"lever\">"
                   "<point x=\"0\" y=\"0\"/><point x=\"200\" y=\"0\"/><point x=\"0\" y=\"200\"/>"
                   "<trigger-state name=\"up\"><interaction action=\"x\" action-type=\"7\">"
                   "<effect name=\"lever\" state=\"next\"/></interaction></trigger-state>"
                   "<trigger-state name=\"down\"/></trigger></scene></scenes>");
        ok = game.Load();
        GameStats gameStats;
        MinigameStats minigameStats(false);
        SetInGameHost(&host);
        SetGameHud(&hud);
        SetActionAnimationFactory(&overlays);
        SetGameInventory(&inventory);
        SetMinigameFactory(&minigames);
        SetRainFactory(&rain);
    }
    std::string start;
    HeadlessGame game{"scene-fuzz"};
    bool ok = false;
    QuietInGameHost host;
    QuietGameHud hud;
    OverlayActionFactory overlays;
    Inventory inventory;
    Minigames minigames;
    Rain rain;
};

// Clicks (count 1, a double click and a right click among them) and drops over the screen.
struct Step {
    int x, y, clicks;
    const char* drop; // an item dropped there instead of a click, or null
};
const Step kSteps[] = {
    {40, 40, 1, nullptr},     {200, 150, 1, nullptr},  {640, 360, 1, nullptr},  {640, 360, 2, nullptr},
    {100, 600, 1, nullptr},   {1000, 100, 1, nullptr}, {300, 300, -1, nullptr}, {40, 40, 0, "rope"},
    {640, 360, 0, "thistle"}, {200, 150, 0, "*"},      {1200, 650, 1, nullptr}, {40, 40, 1, nullptr},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Lives as long as the process: libFuzzer may end it at any time.
    static Harness& harness = *new Harness;
    if (!harness.ok) return 0;
    harness.game.Write("properties/scenes.xml", std::string(reinterpret_cast<const char*>(data), size));
    std::filesystem::current_path(harness.game.Folder());
    ClearScenes();
    {
        // A malformed file shows its error on standard error and keeps what came before it.
        SceneStats scenes(false);
    }
    if (!gSceneDefinitions.empty()) {
        Universe universe;
        gCurrentUniverse = &universe;
        AnimationWidget* host = harness.game.StartHost();
        harness.inventory.mParent = host;
        host->AddWidget(new Scene(gSceneDefinitions.front()));
        WidgetManager* manager = gKivoApp->mWidgetManager;
        for (const Step& step : kSteps) {
            manager->MouseMove(step.x, step.y);
            if (step.drop != nullptr) {
                auto* item = dynamic_cast<SceneItem*>(manager->GetWidgetAt(
                    static_cast<float>(step.x), static_cast<float>(step.y), nullptr, nullptr));
                bool use = false, hold = false;
                if (item != nullptr) item->UseInventoryItem(step.drop, &use, &hold);
            } else {
                manager->MouseDown(step.x, step.y, step.clicks);
                manager->MouseUp(step.x, step.y, step.clicks);
            }
            harness.game.Runner()->Update(kUpdatesBetween);
        }
        // The effects of a refresh, then the scene goes while its actions may still run.
        universe.ApplyEffects({{gSceneDefinitions.front().mName, "next"}}, true);
        harness.game.Runner()->Update(kUpdatesAfter);
        harness.inventory.mParent = nullptr;
        harness.game.Runner()->Start(nullptr);
        gCurrentUniverse = nullptr;
    }
    ClearScenes();
    // The corpus and the artifacts are named relative to where the fuzzer started.
    std::filesystem::current_path(harness.start);
    return 0;
}
