/*
 * Runs real scenes against recorded surroundings. A test calls Content first, which writes the
 * files, loads them and fills the definition tables. It then sets any saved states and calls
 * Enter, which puts a scene into the host and has its first refresh done on return. After that it
 * acts through clicks or effects, moves time on only with Update, and compares the fakes' lists of
 * calls with what it expects. The fakes and the universe belong to the fixture and are reached
 * through global pointers, so they are installed before each test and taken out after it.
 */
#pragma once

// Shared by the scene tests: a content folder of the test's own (a small script library, a
// few images and sounds, "scenes.xml" and "game.xml") on a headless script runner whose
// application records the sounds it plays; a host widget over the screen that stands in for
// the in-game host as the scenes' top container; a fresh current universe; and fakes
// installed in every seam of the scenes, each recording what it was asked. Input goes through
// the real widget manager.

#include "engine/Assets.h"
#include "engine/OverlayAnimation.h"
#include "engine/Script.h"
#include "engine/ScriptRunner.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/scenes/ActionAnimationFactory.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameInventory.h"
#include "game/scenes/GameParty.h"
#include "game/scenes/MinigameFactory.h"
#include "game/scenes/RainFactory.h"
#include "game/scenes/Scene.h"
#include "game/scenes/SceneObject.h"
#include "game/scenes/Trigger.h"
#include "game/shell/GameStats.h"
#include "game/shell/InGameHost.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/MinigameStats.h"
#include "game/shell/SceneStats.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "tests/support/TestEnv.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace scenetest {

// Plays what it is asked and remembers the sound ids.
class RecordingApp : public KivoAppBase {
public:
    // The id is noted before the call is passed on, so the record does not depend on whether the
    // base class can play the sound.
    void PlaySamplePan(int id, int pan) override {
        mPlayed.push_back(id);
        KivoAppBase::PlaySamplePan(id, pan);
    }
    std::vector<int> mPlayed;
};

// Each request becomes one line of text in a single list, so a test can compare what was asked and
// in which order at once. Nothing is opened or loaded.
class FakeHost : public InGameHost {
public:
    Menu* MakeSceneMenu() override { return nullptr; }
    bool Exists() override { return false; }
    void PauseMusic() override {}
    void ResumeMusic() override {}
    void LoadScene(const std::string& scene, const std::string& transition) override {
        // An empty transition leaves a blank at the end: loading "s" without one is recorded as
        // "load s ".
        mCalls.push_back("load " + scene + " " + transition);
    }
    void OpenHiddenObjectOrMinigame(int mode, const std::string& name, float x, float y) override {
        mCalls.push_back("screen " + std::to_string(mode) + " " + name + " " + Point(x, y));
    }
    void OpenPopupMinigame(int mode, const std::string& name, float x, float y) override {
        mCalls.push_back("popup " + std::to_string(mode) + " " + name + " " + Point(x, y));
    }
    void PlayMusic(const std::string& track) override { mCalls.push_back("music " + track); }
    // Cuts the fraction off toward zero, so (12.9, 40.2) gives "12,40". The fake inventory writes
    // its positions with it too.
    static std::string Point(float x, float y) {
        return std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
    }
    std::vector<std::string> mCalls;
};

// The HUD's widgets are whatever a test puts there (not owned).
class FakeHud : public GameHud {
public:
    // Script events and entered scenes have lists of their own, so they do not disturb comparisons
    // of mCalls.
    void HandleScriptEvent(const std::string& text) override { mEvents.push_back(text); }
    void OnSceneEntered(const std::string& scene) override { mEntered.push_back(scene); }
    void EnableSkipButton(bool) override {}
    void ShowSkipButton() override {}
    void HideSkipButton() override {}
    void PushInventory(int priority) override { mCalls.push_back("push " + std::to_string(priority)); }
    void RemovePanelContent(int priority) override { mCalls.push_back("remove " + std::to_string(priority)); }
    void SetHudVisible(bool) override {}
    bool IsHintRecharging() override { return false; }
    void StartHintRecharge() override {}
    void FinishHintRecharge() override { mCalls.push_back("recharge"); }
    Widget* GetHudWidget() override { return mHudWidget; }
    Widget* GetPanelWidget() override { return mPanel; }
    Widget* GetMapButton() override { return mMapButton; }
    Widget* GetBackButton() override { return mBackButton; }
    void PushScreen() override { mCalls.push_back("push screen"); }
    void PopScreen() override { mCalls.push_back("pop screen"); }
    void CenterPanelLayout() override { mCalls.push_back("center layout"); }
    void DefaultLayout() override { mCalls.push_back("default layout"); }
    void SetHintRechargeVisible(bool visible) override {
        mCalls.push_back(visible ? "recharge shown" : "recharge hidden");
    }
    // Taken into the panel widget a test gives; else left with the caller.
    bool PushPanelWidget(Widget* widget, int priority) override {
        // Noted before the outcome is known, so a refused widget is recorded as well.
        mCalls.push_back("panel " + std::to_string(priority));
        // The cast gives null both for no panel and for a panel that cannot hold children. In
        // either case the widget was not taken and still belongs to the caller.
        auto* panel = dynamic_cast<WidgetContainer*>(mPanel);
        if (panel == nullptr) return false;
        panel->AddWidget(widget);
        return true;
    }
    std::vector<std::string> mEvents;
    std::vector<std::string> mEntered;
    std::vector<std::string> mCalls;
    Widget* mHudWidget = nullptr;
    Widget* mPanel = nullptr;
    Widget* mMapButton = nullptr;
    Widget* mBackButton = nullptr;
};

// Type 7 overlays: plain overlays running the action's script.
class FakeActions : public ActionAnimationFactory {
public:
    AnimationWidget* CreateActionAnimation(const std::string& script) override {
        mScripts.push_back(script);
        // The name has to be in the script library. "act" there pauses for five updates, which
        // leaves a test time to look at the running action.
        return new OverlayAnimation(script);
    }
    std::vector<std::string> mScripts;
};

// Gifts and constructions fly in as overlays ("gift", "build") added to the host, as the
// inventory adds its overlays to its parent.
class FakeInventory : public GameInventory {
public:
    // Each item gets its own brackets, so a gift of "rope" and "lens" at (10, 20) is recorded as
    // "give [rope][lens] 10,20". The last argument is not recorded.
    AnimationWidget* GiveItems(const std::vector<std::string>& items, float x, float y, bool) override {
        std::string text;
        for (const std::string& item : items)
            text += "[" + item + "]";
        mCalls.push_back("give " + text + " " + FakeHost::Point(x, y));
        return Add("gift");
    }
    AnimationWidget* StartConstruct(const std::string& item, float x, float y) override {
        mCalls.push_back("construct " + item + " " + FakeHost::Point(x, y));
        return Add("build");
    }
    void RemoveItem(const std::string& item) override { mCalls.push_back("remove " + item); }
    bool IsHoldingItem(const std::string& item) override { return item == mHeld; }
    // Only notes the release. mHeld stays as the test set it, so IsHoldingItem goes on answering
    // yes for that item.
    void ReleaseHeldItem() override { mCalls.push_back("release " + mHeld); }
    // Finds only the buttons a test has put into mButtons, and gives null for other items.
    Widget* FindButton(const std::string& item) override {
        const auto found = mButtons.find(item);
        return found != mButtons.end() ? found->second : nullptr;
    }
    WidgetPoint GetItemPosition(const std::string& item) override {
        const auto found = mPositions.find(item);
        return found != mPositions.end() ? found->second : WidgetPoint{};
    }
    // Without a parent no overlay is made and the caller gets null, though the call is already
    // recorded. Enter sets the parent to the host, so a gift given before Enter has no overlay.
    AnimationWidget* Add(const std::string& script) {
        if (mParent == nullptr) return nullptr;
        auto* overlay = new OverlayAnimation(script);
        mParent->AddWidget(overlay);
        return overlay;
    }
    std::vector<std::string> mCalls;
    std::string mHeld;
    WidgetContainer* mParent = nullptr;      // where the overlays go
    std::map<std::string, Widget*> mButtons; // not owned
    std::map<std::string, WidgetPoint> mPositions;
};

// A minigame that only shows its entities: its script builds nothing.
class PlainMinigame : public Minigame {
public:
    explicit PlainMinigame(const MinigameSceneRecord& definition) : Minigame(definition) {}
    void Setup() override {}
};

class FakeMinigames : public MinigameFactory {
public:
    Minigame* CreateMinigame(const MinigameSceneRecord& definition) override {
        // One name for each minigame made, so the list's size shows whether a refresh built one
        // again.
        mMade.push_back(definition.mName);
        return new PlainMinigame(definition);
    }
    std::vector<std::string> mMade;
};

class FakeRain : public RainFactory {
public:
    Widget* CreateRain(int depth, float y) override {
        // The height loses its fraction: depth 2 at 30.5 is recorded as "2@30". The widget
        // returned has no picture and only takes the rain's place.
        mMade.push_back(std::to_string(depth) + "@" + std::to_string(static_cast<int>(y)));
        return new DynamicWidget(0, 0, nullptr, 1.0f);
    }
    std::vector<std::string> mMade;
};

// Ends at once or runs the given number of updates; waits persist.
const char* const kLibrary = R"(
<animation name='scene_cursor0'><persist/></animation>
<animation name='scene_cursor3'><persist/></animation>
<animation name='dialog_cursor'><persist/></animation>
<animation name='short_cursor'><pause time='2'/></animation>
<animation name='character_dialog'><pause time='5'/></animation>
<animation name='character_topdialog'><pause time='5'/></animation>
<animation name='character_bottomdialog'><pause time='5'/></animation>
<animation name='tooltip_dialog'><pause time='5'/></animation>
<animation name='achievement_item'><pause time='5'/></animation>
<animation name='act'><pause time='5'/></animation>
<animation name='act_early'><signal message='complete'/><pause time='5'/></animation>
<animation name='gift'><pause time='5'/></animation>
<animation name='build'><pause time='5'/></animation>
<animation name='shine1'><add id='spark' image='dot'/><persist/></animation>
<animation name='shine2'><add id='spark' image='dot'/><persist/></animation>
<animation name='object_transition3'><pause time='4'/></animation>
<animation name='fade'><pause time='4'/></animation>
<animation name='wait_for_transition'><persist/></animation>
<animation name='scene_clear'><persist/></animation>
<animation name='scene_clear_gone'><pause time='3'/></animation>
<animation name='state_script'><persist/></animation>
<animation name='flash'><change id='screenshot' property='opacity' end='0' time='4'/><wait/></animation>
)";

class SceneFixture : public ::testing::Test {
protected:
    // Clears the global tables first, so definitions left by other tests in the same program
    // cannot be found by this one.
    void SetUp() override {
        // Shared by all tests of the program, so each gets a folder of its own: "scenes1",
        // "scenes2" and so on.
        static int counter = 0;
        mFolder = MakeTestFolder("scenes" + std::to_string(++counter));
        ClearTables();
        auto app = std::make_unique<RecordingApp>();
        // The plain pointer is taken before the move, which leaves the unique_ptr empty. It is
        // valid as long as the runner that then owns the application.
        mApp = app.get();
        mRunner = std::make_unique<ScriptRunner>(std::move(app));
        // The universe and the fakes are members of the fixture, and the globals hold only their
        // addresses. Whatever is installed here has to be taken out in TearDown.
        gCurrentUniverse = &mUniverse;
        SetInGameHost(&mHost);
        SetGameHud(&mHud);
        SetActionAnimationFactory(&mActions);
        SetGameInventory(&mInventory);
        SetMinigameFactory(&mMinigames);
        SetRainFactory(&mRain);
    }
    void TearDown() override {
        mScene = nullptr;
        // The runner goes first, while everything is still installed. Its widgets go with it, and
        // a scene that leaves during an action still writes to the universe and may call the
        // fakes.
        mRunner.reset();
        SetInGameHost(nullptr);
        SetGameHud(nullptr);
        SetActionAnimationFactory(nullptr);
        SetGameInventory(nullptr);
        // SetUp installs no party, but a test may, and this keeps its pointer from outliving the
        // test.
        SetGameParty(nullptr);
        SetMinigameFactory(nullptr);
        SetRainFactory(nullptr);
        SetCurrentMinigame(nullptr);
        gCurrentUniverse = nullptr;
        ClearTables();
    }
    // These tables are global and are filled by Content. They are emptied before and after each
    // test, so neither side depends on the other having cleaned up.
    static void ClearTables() {
        gCharacterNames.clear();
        gItemDefinitions.clear();
        ClearScenes();
        ClearMinigameScenes();
    }

    // The content folder: the library (kLibrary and the extra scripts), the images and sounds,
    // and the scene elements of "scenes.xml" (' written for ").
    void Content(const std::string& scenes, const std::string& extraScripts = "",
                 const std::string& game = "", const std::string& minigames = "") {
        // Each AddImage and AddSound appends an element to mAssets, so all of them have to come
        // before "assets.xml" is written. The list is never emptied, so a second call of Content
        // in one test would list everything twice.
        AddImage("bg", 1280, 720, 0xFF204060u);
        AddImage("red", 100, 100, 0xFFFF0000u);
        AddImage("blue", 100, 100, 0xFF0000FFu);
        AddImage("dot", 3, 3, 0xFFFFFFFFu);
        AddImage("wide", 316, 100, 0xFF808080u);
        // A ring: transparent in its middle 20 x 20.
        std::vector<std::uint32_t> ring(60 * 60, 0xFF00FF00u);
        // Row y begins at index y * 60. Rows and columns 20 to 39 become 0, which is fully
        // transparent, and leave a green border 20 wide.
        for (int y = 20; y < 40; ++y)
            for (int x = 20; x < 40; ++x)
                ring[static_cast<size_t>(y * 60 + x)] = 0;
        AddImage("ring", 60, 60, ring);
        for (const char* sound : {"ding", "snap", "area_complete", "creak"})
            AddSound(sound);
        // A failed ASSERT here ends only Content. The test itself goes on after the call, with the
        // failure already recorded.
        ASSERT_TRUE(
            Write("properties/assets.xml", "<assets><persistent>" + mAssets + "</persistent></assets>"));
        // mConstants is read at this point, so a test that wants more constants has to fill it
        // before calling Content.
        ASSERT_TRUE(Write("properties/constants.xml", "<constants><int tag='opacity_threshold' value='32'/>" +
                                                          mConstants + "</constants>"));
        // The extra scripts follow the library inside the same root element, so they are written
        // as bare animation elements without a wrapper.
        ASSERT_TRUE(Write("properties/animations.xml",
                          "<animations>" + std::string(kLibrary) + extraScripts + "</animations>"));
        ASSERT_TRUE(Write("properties/scenes.xml", "<scenes count='1'>" + scenes + "</scenes>"));
        ASSERT_TRUE(Write("properties/game.xml",
                          "<game><character name='wren'/><character name='thistle'/>" + game + "</game>"));
        ASSERT_TRUE(Write("properties/minigames.xml", "<scenes count='1'>" + minigames + "</scenes>"));
        std::string error;
        ASSERT_TRUE(mRunner->Load(mFolder, &error)) << error;
        // The runner works in the content folder from here on.
        GameStats gameStats;
        MinigameStats minigameStats(false);
        SceneStats sceneStats(false);
    }

    // A host over the screen with the scene of that name in it (the play form).
    Scene* Enter(const std::string& name) {
        const SceneRecord* record = FindSceneDefinition(name);
        EXPECT_NE(record, nullptr) << name;
        // The EXPECT above reports the missing name but does not stop, so this keeps the null
        // record from being used. The caller gets null.
        if (record == nullptr) return nullptr;
        // The host is made once and then reused, so a second Enter puts its scene into the same
        // host. A test that replaces the host has to set mHostWidget to null to get a new one.
        if (mHostWidget == nullptr) {
            mHostWidget = mRunner->Start(new AnimationWidget("", 0, 0, 0));
            mHostWidget->Resize(0, 0, 1280, 720);
            mInventory.mParent = mHostWidget;
        }
        // Set before the scene goes into the host, so the lookups by name below refer to the new
        // scene. A scene entered earlier is not removed by this.
        mScene = new Scene(*record);
        mHostWidget->AddWidget(mScene);
        return mScene;
    }

    void Update(int count = 1) { mRunner->Update(count); }
    WidgetManager* Manager() const { return mApp->mWidgetManager; }
    // Moves the pointer there before pressing, as a real mouse would. No update runs in between or
    // after, so anything that waits for a script to end needs Update as well.
    void Click(int x, int y, int count = 1) {
        Manager()->MouseMove(x, y);
        Manager()->MouseDown(x, y, count);
        Manager()->MouseUp(x, y, count);
    }

    // Gives the first item of that name, or null. It works for objects and triggers alike, since
    // it needs only GetName.
    template <typename Item> Item* Find(const std::vector<Item*>& items, const std::string& name) const {
        for (Item* item : items)
            if (item->GetName() == name) return item;
        return nullptr;
    }
    // Null before a scene is entered as well as for an unknown name.
    SceneObject* Object(const std::string& name) const {
        return mScene ? Find(mScene->GetObjects(), name) : nullptr;
    }
    Trigger* TriggerNamed(const std::string& name) const {
        return mScene ? Find(mScene->GetTriggers(), name) : nullptr;
    }
    // Looks up without the map's [] operator, which would add an entry and spoil later checks for
    // a missing one. A missing entry comes back as the name "-" with offset 0.
    EntityStateEntry Entry(const std::string& name) {
        const auto found = mUniverse.mEntityStates.find(name);
        return found == mUniverse.mEntityStates.end() ? EntityStateEntry{"-", 0} : found->second;
    }
    // The names of the sounds played, in order.
    std::vector<std::string> Played() const {
        // Goes by the ids the application recorded and keeps their order. Ids of other sounds are
        // left out, so a sound added to the list in Content has to be added to this one too.
        std::vector<std::string> names;
        for (int id : mApp->mPlayed)
            for (const char* sound : {"ding", "snap", "area_complete", "creak"})
                if (GetSoundId(sound) == id) names.push_back(sound);
        return names;
    }
    // The direct children of the host that run this script.
    std::vector<AnimationWidget*> HostChildren(const std::string& script) const {
        // Looks one level deep, so overlays inside the scene are not found. Children without a
        // script are passed over, and without a host the result is empty.
        std::vector<AnimationWidget*> found;
        if (mHostWidget == nullptr) return found;
        for (Widget* child : mHostWidget->mChildren) {
            auto* animation = dynamic_cast<AnimationWidget*>(child);
            if (animation != nullptr && animation->mScript != nullptr && animation->mScript->mName == script)
                found.push_back(animation);
        }
        return found;
    }

    void AddImage(const std::string& name, int width, int height, std::uint32_t argb) {
        // Fills a whole picture with one colour and hands it to the overload below, which does the
        // writing.
        AddImage(name, width, height, std::vector<std::uint32_t>(static_cast<size_t>(width * height), argb));
    }
    // Each picture is encoded once per test program and copied into the folders after.
    void AddImage(const std::string& name, int width, int height, const std::vector<std::uint32_t>& pixels) {
        static const std::string cache = MakeTestFolder("scene-images");
        // The name, the size and a hash of the pixel bytes (four to a pixel) make up the file
        // name. Two pictures called "red" with different contents therefore get different files
        // and cannot be mixed up.
        const std::string file =
            cache + "/" + name + "-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
            std::to_string(std::hash<std::string>()(
                std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4))) +
            ".png";
        // Encoding is the slow part and is skipped when an earlier test has already made the same
        // picture.
        if (!std::filesystem::exists(file)) {
            ImageData data;
            ASSERT_TRUE(data.Create(width, height));
            // Copies as many pixels as the vector holds, so it must hold exactly width * height of
            // them.
            std::copy(pixels.begin(), pixels.end(), data.Bits());
            ASSERT_TRUE(WritePngImage(file, data));
        }
        std::filesystem::create_directories(mFolder + "/images");
        // The copy in the test's folder has only the plain name, by which the scenes refer to it.
        // Adding the same name again replaces the file.
        std::filesystem::copy_file(file, mFolder + "/images/" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
        mAssets += "<image name='" + name + "' path='images'/>";
    }
    void AddSound(const std::string& name) {
        // Builds a minimal WAV file by hand: a header, a format part and 64 silent-length samples
        // of 16 bits.
        std::string wav = "RIFF";
        // Appends a number with its lowest byte first, as WAV files store them: put(164, 4)
        // appends the bytes A4 00 00 00.
        const auto put = [&wav](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wav += static_cast<char>((value >> (8 * i)) & 0xFF);
        };
        const std::uint32_t frames = 64;
        // The size of everything after this field: 4 for "WAVE", 24 for the format part, 8 for the
        // data header and 2 * 64 for the samples, 164 in all. It has to follow when frames or the
        // layout change.
        put(36 + 2 * frames, 4);
        wav += "WAVEfmt ";
        put(16, 4);
        // Plain PCM with one channel. The numbers below depend on each other: 44100 samples a
        // second of 2 bytes each make the 88200 bytes a second.
        put(1, 2);
        put(1, 2);
        put(44100, 4);
        put(88200, 4);
        put(2, 2);
        put(16, 2);
        wav += "data";
        put(2 * frames, 4);
        // Alternates between -1000 and 1000. 0xFC18 is -1000 as a 16-bit number, and put keeps
        // just its two low bytes.
        for (std::uint32_t i = 0; i < frames; ++i)
            put(i % 2 ? 1000u : 0xFC18u, 2);
        ASSERT_TRUE(WriteTestFile(mFolder + "/sounds/" + name + ".wav", wav));
        mAssets += "<sound name='" + name + "' path='sounds'/>";
    }
    // Takes the text by value because it changes it. Every apostrophe becomes a double quote, so
    // one cannot be used inside a name or a text of the content.
    bool Write(const std::string& path, std::string text) {
        for (char& c : text)
            if (c == '\'') c = '"';
        return WriteTestFile(mFolder + "/" + path, text);
    }

    std::string mFolder;
    std::string mAssets;
    std::string mConstants;       // more elements of "constants.xml"
    RecordingApp* mApp = nullptr; // the runner's
    // Declared before the universe and the fakes, so on its own it would be destroyed after them.
    // That is why TearDown resets it explicitly.
    std::unique_ptr<ScriptRunner> mRunner;
    AnimationWidget* mHostWidget = nullptr; // in the widget manager, which owns it
    Scene* mScene = nullptr;                // in the host
    Universe mUniverse;
    FakeHost mHost;
    FakeHud mHud;
    FakeActions mActions;
    FakeInventory mInventory;
    FakeMinigames mMinigames;
    FakeRain mRain;
};

} // namespace scenetest
