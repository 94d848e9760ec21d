#pragma once

// Shared by the HUD and inventory tests: the scene tests' fixture with a content folder of its
// own (the HUD's and the bar's pictures and layout, icons, a scene "quay" whose entities take
// items, a scene "map" that names it, a hidden-object picture that needs the magnifier, a
// minigame record, and scripts that end within a few updates), the real HUD in a host widget
// over the screen, and a screens fake that records what the HUD asks of it. Input goes through
// the real widget manager.

#include "engine/Constants.h"
#include "engine/Localization.h"
#include "framework/ButtonWidget.h"
#include "game/scenes/GameMinigameScreen.h"
#include "game/scenes/GameScreens.h"
#include "game/scenes/HiddenObjectPicker.h"
#include "game/scenes/HiddenObjectScene.h"
#include "game/scenes/Hud.h"
#include "game/scenes/HudButton.h"
#include "game/scenes/HudPanel.h"
#include "game/scenes/Inventory.h"
#include "game/scenes/InventoryButton.h"
#include "game/scenes/InventorySurface.h"
#include "game/scenes/SkipButton.h"
#include "game/scenes/Vellumizer.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/PlayerState.h"
#include "tests/game/scenes/SceneTestSupport.h"

#include <string>
#include <vector>

namespace hudtest {

// What is open is what a test says; closes and maps are recorded.
class FakeScreens : public GameScreens {
public:
    DynamicWidget* CreateHiddenObjectScreen(const std::string&, float, float) override { return nullptr; }
    DynamicWidget* CreateMinigameScreen(const std::string&) override { return nullptr; }
    DynamicWidget* CreateMap() override {
        mCalls.push_back("map");
        return new DynamicWidget(0, 0, nullptr, 1.0f);
    }
    Widget* GetFullScreen() override {
        return mHiddenObjectScreen != nullptr ? mHiddenObjectScreen : mMapScreen;
    }
    Widget* GetPopupScreen() override { return nullptr; }
    bool IsMapOpen() override { return mMapScreen != nullptr; }
    bool HasHiddenObjectScene() override { return false; }
    Widget* GetHiddenObjectScreen() override { return mHiddenObjectScreen; }
    Widget* GetMapScreen() override { return mMapScreen; }
    void CloseScreen(Widget* screen) override {
        mCalls.push_back(screen == mHiddenObjectScreen ? "close hidden-object"
                         : screen == mMapScreen        ? "close map"
                                                       : "close other");
    }
    void CompleteHiddenObjectScreen() override {}
    void ShowItemListOverlay() override {}
    void OpenBlurredBackground() override {}
    void CloseBlurredBackground() override {}
    std::vector<std::string> mCalls;
    Widget* mHiddenObjectScreen = nullptr; // not owned
    Widget* mMapScreen = nullptr;
};

class FakeMinigameScreen : public GameMinigameScreen {
public:
    Widget* GetOpenScreen() override { return mOpen; }
    void CloseTo(const std::vector<EntityEffect>*) override {}
    Minigame* LoadMinigame(const MinigameSceneRecord&) override { return nullptr; }
    Widget* mOpen = nullptr; // not owned
};

// Takes the "lens" anywhere inside it, and remembers where.
class TakingMinigame : public Minigame {
public:
    explicit TakingMinigame(const MinigameSceneRecord& definition) : Minigame(definition) {}
    void Setup() override {}
    bool UseItem(const std::string& item, int x, int y) override {
        mOffered.push_back(item + " " + std::to_string(x) + "," + std::to_string(y));
        return item == "lens";
    }
    std::vector<std::string> mOffered;
};

const char* const kHudLibrary = R"(
<animation name='hud_button_tooltip'><persist/></animation>
<animation name='hud_button_tooltip_done'><pause time='2'/></animation>
<animation name='vellumizer_reset'><signal message='refilling'/><pause time='5'/><signal message='refilled'/><pause time='5'/></animation>
<animation name='hog_hint_refilling_generic'><pause time='3'/></animation>
<animation name='hog_hint_refilled'><pause time='3'/></animation>
<animation name='minigame_hint'><pause time='3'/></animation>
<animation name='map_hint'><pause time='3'/></animation>
<animation name='scene_hint'><pause time='3'/></animation>
<animation name='inventory_tooltip'><persist/></animation>
<animation name='inventory_tooltip_done'><pause time='2'/></animation>
<animation name='inventory_item_glow'><pause time='30'/></animation>
<animation name='random_error'><pause time='3'/></animation>
<animation name='hello'><pause time='3'/></animation>
<animation name='hog_need_activation_item'><persist/></animation>
<animation name='hog_got_activation_item'><pause time='2'/></animation>
)";

// Hit tests by the pictures' rectangles: every picture is opaque.
const char* const kHudConstants = R"(
<int tag='hud-button-x' value='60'/><int tag='hud-button-dx' value='80'/><int tag='hud-button-y' value='20'/>
<int tag='skip-button-x' value='1180'/><int tag='skip-button-y' value='20'/>
<int tag='skip-button-bottom-y' value='560'/><int tag='skip-timer0' value='3'/><int tag='skip-timer1' value='1'/>
<int tag='skip-timer-x' value='10'/><int tag='skip-timer-y' value='30'/><int tag='skip-text-y' value='4'/>
<int tag='hud-panel-x' value='100'/><int tag='hud-panel-y' value='20'/><int tag='hud-panel-center-x' value='200'/>
<int tag='objective-label-x' value='640'/><int tag='objective-label-y' value='30'/>
<int tag='inventory-center-x' value='640'/><int tag='inventory-button-width' value='100'/>
<int tag='inventory-button-height' value='80'/><int tag='inventory-button-y' value='10'/>
<int tag='inventory-arrow-dx' value='400'/><int tag='inventory-arrow-y' value='20'/>
<int tag='inventory-label-x' value='100'/><int tag='inventory-label-y' value='5'/>
<real tag='dialog_fade_speed' value='0.25'/>
)";

// "ferry" (500..600 × 200..300) takes the rope and uses it up; "post" (700..800) takes it and
// keeps it in hand; "crate" (100..200) takes it without using it. The map names the quay.
const char* const kHudScenes = R"(
<scene name='quay'><scene-state name='day' background='bg'/>
  <object name='ferry'><object-state name='broken' image='red' x='500' y='200'>
    <interaction inventory='rope' action='hello' action-type='3'/></object-state></object>
  <object name='post'><object-state name='up' image='red' x='700' y='200'>
    <interaction inventory='rope' action='hello' action-type='3' hold-inventory='true'/></object-state></object>
  <object name='crate'><object-state name='shut' image='red' x='100' y='200'>
    <interaction inventory='rope' action='hello' action-type='3' use-inventory='false'/></object-state></object>
</scene>
<scene name='cove'><scene-state name='day' background='bg'/></scene>
<scene name='map'><scene-state name='chart'/>
  <object name='quay'><object-state name='here' image='red' x='0' y='0'/></object></scene>
)";

// Item numbers: pictures of the icons are 40 × 40 and 80 × 80 in their own colours.
const char* const kItems[] = {"rope",       "oil_can",   "wick",        "lens",
                              "keeper_key", "magnifier", "brass_medal", "lamp"};

class HudFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        SetGameScreens(&mScreens);
        SetGameMinigameScreen(&mMinigameScreen);
        gCurrentPlayerState = &mPlayer;
        mPlayer.mExpert = 0;
    }
    void TearDown() override {
        mHudWidget = nullptr;
        mRunner.reset();
        SetGameScreens(nullptr);
        SetGameMinigameScreen(nullptr);
        SetGameInventory(nullptr);
        gCurrentPlayerState = nullptr;
        ClearHiddenObjectScenes();
        ClearMinigameScripts();
        SceneFixture::TearDown();
    }

    // The content, then the HUD in a host over the screen. game.xml entries, texts and scenes as
    // given.
    void Start(const std::string& game = "", const std::string& texts = "",
               const std::string& constants = kHudConstants, const std::string& library = kHudLibrary,
               const std::string& scenes = kHudScenes) {
        for (const char* base : {"IconHint", "IconMap", "IconBack", "IconMenu"})
            for (const char* state : {"Up", "Over", "Down", "Disabled"})
                AddImage(std::string(base) + state, 60, 60, 0xFF406080u);
        for (const char* base : {"LeftArrowButton", "RightArrowButton"})
            for (const char* state : {"Up", "Over", "Down", "Disabled"})
                AddImage(std::string(base) + state, 40, 40, 0xFF608040u);
        AddImage("MinigameSkip", 100, 40, 0xFF804060u);
        AddImage("MinigameSkipOver", 100, 40, 0xFF804060u);
        AddImage("MinigameSkipTimer", 80, 10, 0xFFFFFF00u);
        AddImage("UI_hudpanel_inventory", 1280, 100, 0xFF202020u);
        AddImage("UI_hudpanel_hog", 1280, 140, 0xFF303030u);
        AddImage("attic", 1280, 720, 0xFF303030u);
        std::uint32_t colour = 0xFF100000u;
        for (const char* item : kItems) {
            colour += 0x00201008u;
            AddImage(std::string("icon_") + item, 40, 40, colour);
            AddImage(std::string("icon_large_") + item, 80, 80, colour);
        }
        for (const char* sound : {"inventory_grab", "inventory_replace", "inventory_scroll_left",
                                  "inventory_scroll_right", "open_map"})
            AddSound(sound);
        ASSERT_TRUE(Write("properties/localization.xml",
                          "<texts><id tag='skip_title' value='Skip'/><id tag='objective' value='Goal'/>" +
                              texts + "</texts>"));
        ASSERT_TRUE(
            Write("properties/hiddenobject.xml",
                  "<scenes count='1'><scene background='attic'>"
                  "<scene-instance name='search' list-based='true' activation-item='magnifier'/>"
                  "<object name='teapot' image='blue' x='100' y='100'><object-instance value='1'/></object>"
                  "</scene></scenes>"));
        mConstants = constants;
        Content(scenes + mExtraScenes, library, game,
                "<scene name='tide' minigame='stub'/>" + mExtraMinigames);
        HiddenObjectStats hiddenObjects(false);
        mHostWidget = mRunner->Start(new AnimationWidget("", 0, 0, 0));
        mHostWidget->Resize(0, 0, 1280, 720);
        mInventory.mParent = mHostWidget;
        mHudWidget = new Hud();
        mHostWidget->AddWidget(mHudWidget);
    }

    Hud* TheHud() const { return Hud::GetCurrent(); }
    Inventory* Bar() const { return Inventory::GetCurrent(); }
    void Give(const std::string& item, int times = 1) {
        // Straight into the bar, as a flight hands it over when it lands.
        for (int i = 0; i < times; ++i) {
            Bar()->GiveItem(item, true);
            Bar()->ShowPage(Bar()->GetPage());
        }
    }
    // The middle of slot k of the bar, on the screen.
    static int SlotX(int k) { return 340 + 100 * k + 50; }
    static constexpr int kSlotY = 660;
    InventoryButton* ButtonOf(const std::string& item) const {
        return dynamic_cast<InventoryButton*>(Bar()->FindButton(item));
    }
    // Widgets of the host running that script, HUD children included.
    int Running(const std::string& script) const {
        int count = static_cast<int>(HostChildren(script).size());
        return count;
    }
    // The sound ids played, by name.
    int PlayedCount(const std::string& sound) const {
        int count = 0;
        for (int id : mApp->mPlayed)
            if (id == GetSoundId(sound)) ++count;
        return count;
    }

    Hud* mHudWidget = nullptr; // in the host
    FakeScreens mScreens;
    FakeMinigameScreen mMinigameScreen;
    PlayerState mPlayer;
    std::string mExtraScenes;    // more scene elements, set before Start
    std::string mExtraMinigames; // more minigame scene elements, set before Start
};

} // namespace hudtest
