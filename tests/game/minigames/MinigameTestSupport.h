#pragma once

// Shared by the minigame tests: a content folder of the test's own (a small script library,
// pictures, "minigames.xml", "minigame-scripts.xml", "scenes.xml" and "game.xml") on a
// headless script runner over a test GameApp; a host widget over the screen standing in for the
// in-game host; a fresh current universe and player; the game's minigame classes entered, with
// a probe class of the tests' own made for a word that is no type key; and fakes in every seam the minigames
// reach: the in-game host, the HUD (which counts the skip button's shows), the actions' overlays and the
// minigame screen, which opens a real screen widget over the host and closes it when the test ends its close.
// Input goes through the real widget manager.

#include "engine/Assets.h"
#include "engine/GameApp.h"
#include "engine/OverlayAnimation.h"
#include "engine/PassiveWidget.h"
#include "engine/Script.h"
#include "engine/ScriptRunner.h"
#include "framework/WidgetManager.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/MinigameTypes.h"
#include "game/minigames/ProgressReader.h"
#include "game/scenes/ActionAnimationFactory.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameMinigameScreen.h"
#include "game/scenes/MinigameFactory.h"
#include "game/scenes/Scene.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"
#include "game/scenes/Trigger.h"
#include "game/shell/GameStats.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/InGameHost.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/MinigameResources.h"
#include "game/shell/MinigameScriptStats.h"
#include "game/shell/MinigameStats.h"
#include "game/shell/PlayerState.h"
#include "game/shell/SceneStats.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "tests/support/OverlayActionFactory.h"
#include "tests/support/PopupMinigameScreen.h"
#include "tests/support/QuietGameHud.h"
#include "tests/support/QuietInGameHost.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace minigametest {

class TestApp : public GameApp {
public:
    TestApp() : GameApp("MinigameTest", "v1.0", 1280, 720) {}
    TitleScreen* CreateTitleScreen() override { return nullptr; }
};

class FakeHost : public QuietInGameHost {
public:
    void LoadScene(const std::string& scene, const std::string& transition) override {
        mCalls.push_back("load " + scene + " " + transition);
    }
    void OpenHiddenObjectOrMinigame(int mode, const std::string& name, float, float) override {
        mCalls.push_back("screen " + std::to_string(mode) + " " + name);
    }
    void OpenPopupMinigame(int mode, const std::string& name, float, float) override {
        mCalls.push_back("popup " + std::to_string(mode) + " " + name);
    }
    void PlayMusic(const std::string& track) override { mCalls.push_back("music " + track); }
    std::vector<std::string> mCalls;
};

// The skip button's state as the HUD would keep it: enabled, and the show count.
class FakeHud : public QuietGameHud {
public:
    void HandleScriptEvent(const std::string& text) override { mEvents.push_back(text); }
    void EnableSkipButton(bool on) override {
        mEnabled = on;
        mEnableCalls.push_back(on);
    }
    void ShowSkipButton() override { ++mShows; }
    void HideSkipButton() override { --mShows; }
    void PushInventory(int priority) override { mPanel.push_back("push " + std::to_string(priority)); }
    void RemovePanelContent(int priority) override { mPanel.push_back("remove " + std::to_string(priority)); }
    void SetHudVisible(bool visible) override { mVisible = visible; }
    // Recorded, and left with the caller, as a HUD without a panel does.
    bool PushPanelWidget(Widget* widget, int priority) override {
        mPanelWidgets.push_back(widget);
        mPanelPriorities.push_back(priority);
        return false;
    }
    // The rows the test says are free; none while mFreeTop is below 0.
    bool GetFreeRows(int* top, int* bottom) override {
        if (mFreeTop < 0) return false;
        *top = mFreeTop;
        *bottom = mFreeBottom;
        return true;
    }
    bool SkipButtonShows() const { return mEnabled && mShows > 0; }

    std::vector<std::string> mEvents;
    std::vector<bool> mEnableCalls;
    std::vector<std::string> mPanel;
    std::vector<Widget*> mPanelWidgets; // not owned
    std::vector<int> mPanelPriorities;
    bool mEnabled = false;
    int mShows = 0;
    bool mVisible = true;
    int mFreeTop = -1;
    int mFreeBottom = 0;
};

// The minigame screen's popup, opened by the minigame's name. Its close is recorded; EndClose
// plays its end: the effects, then the screen goes.
class FakeScreens : public PopupMinigameScreen {
public:
    Minigame* Open(WidgetContainer* host, const std::string& name) {
        const MinigameSceneRecord* record = FindMinigameScene(name);
        EXPECT_NE(record, nullptr) << name;
        return PopupMinigameScreen::Open(host, record);
    }
    void CloseTo(const std::vector<EntityEffect>* effects) override {
        mCloses.push_back(effects);
        mEffects = effects;
    }
    void EndClose() {
        if (mEffects != nullptr && gCurrentUniverse != nullptr)
            gCurrentUniverse->ApplyEffects(*mEffects, true);
        mEffects = nullptr;
        Remove();
    }

    std::vector<const std::vector<EntityEffect>*> mCloses;
    const std::vector<EntityEffect>* mEffects = nullptr;
};

// The tests' own puzzle, made by the tests' factory for kProbeType: its script words are recorded, its board
// is one word per "piece" command (restored through the checked reader), and it reports as told.
class Probe : public Minigame {
public:
    explicit Probe(const MinigameSceneRecord& definition) : Minigame(definition) {}
    void Setup() override {
        ++mSetups;
        mParameter = GetAttribute("size");
        mPause = GetPauseTicks();
        while (StepScript()) {
            mWords.push_back(CurrentCommand()->mWord);
            if (CurrentCommand()->mWord == "piece")
                mBoard.push_back(static_cast<uint32_t>(GetAttributeInt("at")));
        }
        const ProgressReader saved(mProgress, mBoard.size());
        if (saved.IsUsable())
            for (size_t i = 0; i < mBoard.size(); ++i)
                mBoard[i] = static_cast<uint32_t>(saved.Wrapped(i, 10));
        // A report during Setup is dropped; a restored solved board reports through OnSolved.
        if (sReportDuringSetup) OnScriptFinished();
        if (sSolvedWhenRestored && saved.IsUsable()) OnSolved();
    }
    void SaveProgress() override { mProgress = mBoard; }
    bool IsSkippable() override { return Minigame::IsSkippable() && sSkippable; }

    int mSetups = 0;
    int mPause = 0;
    std::string mParameter;
    std::vector<std::string> mWords;
    MinigameProgress mBoard;
    inline static bool sReportDuringSetup = false;
    inline static bool sSolvedWhenRestored = false;
    inline static bool sSkippable = true;
};

// A word no minigame class is entered under: only the tests' factory builds the probe of it.
inline const char* const kProbeType = "probe";

// The game's table of classes, with the probe for kProbeType besides.
class ProbeFactory : public MinigameFactory {
public:
    Minigame* CreateMinigame(const MinigameSceneRecord& definition) override {
        if (definition.mMinigame == kProbeType) return new Probe(definition);
        return MinigameTypes::Instance().CreateMinigame(definition);
    }
};

// Scripts that end within a few updates unless they wait for good.
const char* const kLibrary = R"(
<animation name='minigame_crossfade'><pause time='5'/><signal message='loaded'/><pause time='3'/></animation>
<animation name='dialog'><persist/></animation>
<animation name='act'><pause time='3'/></animation>
<animation name='glow'><signal message='loaded'/><signal message='lit'/><persist/></animation>
<animation name='walk'><add id='step' image='dot'/><pause time='2'/></animation>
)";

// The seams, the player and the helpers every minigame test shares; a fixture supplies the
// runner and its application.
class MinigameHarness : public ::testing::Test {
protected:
    virtual ScriptRunner* Runner() = 0;
    virtual TestApp* App() = 0;

    // A fresh player and universe, and the fakes in the seams.
    void InstallSeams() {
        mPlayer = PlayerState();
        mPlayer.SelectUniverse(0);
        gCurrentPlayerState = &mPlayer;
        SetInGameHost(&mHost);
        SetGameHud(&mHud);
        SetActionAnimationFactory(&mActions);
        SetGameMinigameScreen(&mScreens);
        RegisterMinigames();
    }
    void RemoveSeams() {
        SetInGameHost(nullptr);
        SetGameHud(nullptr);
        SetActionAnimationFactory(nullptr);
        SetGameMinigameScreen(nullptr);
        SetCurrentMinigame(nullptr);
        gCurrentUniverse = nullptr;
        gCurrentPlayerState = nullptr;
    }

    AnimationWidget* Host() {
        if (mHostWidget == nullptr) {
            mHostWidget = Runner()->Start(new AnimationWidget("", 0, 0, 0));
            mHostWidget->Resize(0, 0, 1280, 720);
        }
        return mHostWidget;
    }
    // The minigame of that name in a popup over the host.
    Minigame* Popup(const std::string& name) { return mScreens.Open(Host(), name); }
    // The minigame of that name straight in the host (as a scene embeds one), at (0, 0).
    Minigame* Embedded(const std::string& name) {
        const MinigameSceneRecord* record = FindMinigameScene(name);
        EXPECT_NE(record, nullptr) << name;
        Minigame* minigame = record != nullptr ? GetMinigameFactory()->CreateMinigame(*record) : nullptr;
        if (minigame != nullptr) Host()->AddWidget(minigame);
        return minigame;
    }

    void Update(int count = 1) { Runner()->Update(count); }
    // Updates until the minigame is complete, or gone (a portal leaves as it completes, and is
    // deleted with the update), at most limit; how many it took, else -1.
    int UpdatesUntilComplete(Minigame* minigame, int limit = 1000) {
        const WeakWidget<Minigame> watched = Watch(minigame);
        for (int i = 1; i <= limit; ++i) {
            Update();
            if (watched.Get() == nullptr || watched.Get()->GetState() == kMinigameComplete) return i;
        }
        return -1;
    }
    // Reads null once the minigame is deleted.
    static WeakWidget<Minigame> Watch(Minigame* minigame) {
        WeakWidget<Minigame> watched;
        watched.Set(minigame);
        return watched;
    }
    WidgetManager* Manager() { return App()->mWidgetManager; }
    void Click(int x, int y) {
        Manager()->MouseMove(x, y);
        Manager()->MouseDown(x, y, 1);
        Manager()->MouseUp(x, y, 1);
    }
    // An item dropped on the scene entity under the point, as the inventory drops it.
    bool Drop(int x, int y, const std::string& item) {
        auto* entity = dynamic_cast<SceneItem*>(
            Manager()->GetWidgetAt(static_cast<float>(x), static_cast<float>(y), nullptr, nullptr));
        bool use = false, hold = false;
        return entity != nullptr && entity->UseInventoryItem(item, &use, &hold);
    }
    bool MouseBlocked() { return (Manager()->mFlagsRemoveMask & kWidgetFlagMouse) != 0; }
    Universe& World() { return mPlayer.mUniverses[0]; }
    EntityStateEntry Entry(const std::string& name) {
        const auto found = World().mEntityStates.find(name);
        return found == World().mEntityStates.end() ? EntityStateEntry{"-", 0} : found->second;
    }
    template <typename Item> static Item* Named(const std::vector<Item*>& items, const std::string& name) {
        for (Item* item : items)
            if (item->GetName() == name) return item;
        return nullptr;
    }
    // The children of a container that run this script.
    static std::vector<AnimationWidget*> Running(const WidgetContainer* parent, const std::string& script) {
        std::vector<AnimationWidget*> found;
        if (parent == nullptr) return found;
        for (Widget* child : parent->mChildren) {
            auto* animation = dynamic_cast<AnimationWidget*>(child);
            if (animation != nullptr && animation->mScript != nullptr && animation->mScript->mName == script)
                found.push_back(animation);
        }
        return found;
    }

    AnimationWidget* mHostWidget = nullptr; // in the widget manager, which owns it
    PlayerState mPlayer;
    FakeHost mHost;
    FakeHud mHud;
    OverlayActionFactory mActions;
    FakeScreens mScreens;
};

// A content folder of each test's own, written by Content, on a runner of the test's own.
class MinigameFixture : public MinigameHarness {
protected:
    ScriptRunner* Runner() override { return mRunner.get(); }
    TestApp* App() override { return mApp; }

    void SetUp() override {
        static int counter = 0;
        mFolder = MakeTestFolder("minigames" + std::to_string(++counter));
        ClearTables();
        auto app = std::make_unique<TestApp>();
        mApp = app.get();
        mRunner = std::make_unique<ScriptRunner>(std::move(app));
        InstallSeams();
        SetMinigameFactory(&mProbeFactory);
        Probe::sReportDuringSetup = false;
        Probe::sSolvedWhenRestored = false;
        Probe::sSkippable = true;
    }
    void TearDown() override {
        mRunner.reset();
        SetMinigameFactory(nullptr);
        RemoveSeams();
        ClearTables();
    }
    static void ClearTables() {
        gCharacterNames.clear();
        gItemDefinitions.clear();
        ClearScenes();
        ClearMinigameScenes();
        ClearMinigameScripts();
    }

    // The content: the library (kLibrary and the extra scripts), the pictures, the minigame
    // scenes and scripts, and the scene elements (' written for ").
    void Content(const std::string& minigames, const std::string& scripts,
                 const std::string& extraLibrary = "", const std::string& scenes = "") {
        AddImage("bg", 400, 300, 0xFF204060u);
        AddImage("red", 100, 100, 0xFFFF0000u);
        AddImage("dot", 3, 3, 0xFFFFFFFFu);
        ASSERT_TRUE(Write("properties/assets.xml",
                          "<assets><persistent>" + mAssets + "</persistent>" + mGameAssets + "</assets>"));
        ASSERT_TRUE(Write("properties/constants.xml",
                          "<constants><int tag='opacity_threshold' value='32'/></constants>"));
        ASSERT_TRUE(Write("properties/animations.xml",
                          "<animations>" + std::string(kLibrary) + extraLibrary + "</animations>"));
        ASSERT_TRUE(Write("properties/game.xml", "<game><character name='wren'/>"
                                                 "<inventory name='key' uses='1'/></game>"));
        ASSERT_TRUE(Write("properties/minigames.xml", "<scenes count='1'>" + minigames + "</scenes>"));
        ASSERT_TRUE(Write("properties/minigame-scripts.xml", "<minigames>" + scripts + "</minigames>"));
        ASSERT_TRUE(Write("properties/scenes.xml", "<scenes count='1'>" + scenes + "</scenes>"));
        std::string error;
        ASSERT_TRUE(mRunner->Load(mFolder, &error)) << error;
        GameStats game;
        MinigameStats minigameStats(false);
        MinigameScriptStats minigameScripts;
        SceneStats sceneStats(false);
    }

    void AddImage(const std::string& name, int width, int height, std::uint32_t argb) {
        static const std::string cache = MakeTestFolder("minigame-images");
        const std::string file = cache + "/" + name + "-" + std::to_string(width) + "x" +
                                 std::to_string(height) + "-" + std::to_string(argb) + ".png";
        if (!std::filesystem::exists(file)) {
            ImageData data;
            ASSERT_TRUE(data.Create(width, height));
            std::fill(data.Bits(), data.Bits() + width * height, argb);
            ASSERT_TRUE(WritePngImage(file, data));
        }
        std::filesystem::create_directories(mFolder + "/images");
        std::filesystem::copy_file(file, mFolder + "/images/" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
        mAssets += "<image name='" + name + "' path='images'/>";
    }
    bool Write(const std::string& path, std::string text) {
        for (char& c : text)
            if (c == '\'') c = '"';
        return WriteTestFile(mFolder + "/" + path, text);
    }

    std::string mFolder;
    std::string mAssets;
    std::string mGameAssets; // a "game" group of the test's own, written after "persistent"
    TestApp* mApp = nullptr; // the runner's
    std::unique_ptr<ScriptRunner> mRunner;
    ProbeFactory mProbeFactory;
};

// The sample game's content (content/data) on one runner for the whole suite; each test starts
// on a fresh player.
class SampleMinigameFixture : public MinigameHarness {
protected:
    static void SetUpTestSuite() {
        ClearGameTables();
        auto app = std::make_unique<TestApp>();
        sApp = app.get();
        sRunner = new ScriptRunner(std::move(app));
        testing::internal::CaptureStderr();
        sLoaded = sRunner->Load(std::string(BW_SOURCE_DIR) + "/content/data", nullptr);
        GameStats game;
        MinigameStats minigames(false);
        MinigameScriptStats minigameScripts;
        SceneStats scenes(false);
        HiddenObjectStats hiddenObjects(false);
        sMessages = testing::internal::GetCapturedStderr();
    }
    static void TearDownTestSuite() {
        delete sRunner;
        sRunner = nullptr;
        sApp = nullptr;
        ClearGameTables();
    }
    static void ClearGameTables() {
        gCharacterNames.clear();
        gItemDefinitions.clear();
        ClearScenes();
        ClearMinigameScenes();
        ClearMinigameScripts();
        ClearHiddenObjectScenes();
    }
    ScriptRunner* Runner() override { return sRunner; }
    TestApp* App() override { return sApp; }
    void SetUp() override {
        ASSERT_TRUE(sLoaded);
        InstallSeams();
    }
    void TearDown() override {
        sRunner->Start(nullptr);
        sRunner->Update();
        mHostWidget = nullptr;
        RemoveSeams();
    }
    // What a popup's loader would load for the minigame: its resources, its chain's with them.
    static void LoadResources(const std::string& name) {
        MinigameScript* script = FindMinigameScript(name);
        ASSERT_NE(script, nullptr) << name;
        AssetTables tables;
        CollectMinigameResources(*script, tables);
        const std::atomic<bool> abort{false};
        Assets::LoadAssetsAdditive(tables, abort);
    }
    // With BW_MINIGAME_PICTURES naming a folder, the host as it shows now, as NAME.png there,
    // to look at a sample puzzle; without it nothing.
    void Picture(const std::string& name) {
        const char* folder = std::getenv("BW_MINIGAME_PICTURES");
        if (folder == nullptr || *folder == 0) return;
        std::unique_ptr<::Image> picture(Manager()->RenderToImage(Host()));
        ImageData data;
        ASSERT_TRUE(data.Create(picture->mWidth, picture->mHeight));
        const std::uint32_t* bits = picture->GetBits();
        for (int i = 0; i < picture->mWidth * picture->mHeight; ++i)
            data.Bits()[i] = bits[i] | 0xFF000000u;
        WritePngImage(std::string(folder) + "/" + name + ".png", data);
    }

    inline static TestApp* sApp = nullptr;
    inline static ScriptRunner* sRunner = nullptr;
    inline static bool sLoaded = false;
    inline static std::string sMessages;
};

// A trigger over the minigame's top-left 100 x 100 whose click sets the entity to the state.
inline std::string Lever(const std::string& name, const std::string& entity, const std::string& state) {
    return "<trigger name='" + name +
           "'><point x='0' y='0'/><point x='100' y='0'/><point x='100' y='100'/><point x='0' y='100'/>"
           "<trigger-state name='up'><interaction action='x' action-type='42'><effect name='" +
           entity + "' state='" + state +
           "'/></interaction></trigger-state><trigger-state name='down'/></trigger>";
}

} // namespace minigametest
