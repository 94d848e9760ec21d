// The in-game host on the game's application, headless: its loads on loader threads behind
// loading transitions (both meeting orders of "finish-loading", transitions and hosts that go
// mid-load, requests during a load), the scene-state it loads, its screens and popups, its
// music, the play time and its typed codes. Fakes stand in for the HUD, the screens and the
// minigame base.
#include "game/shell/SceneMenu.h"

#include "engine/Assets.h"
#include "engine/PassiveWidget.h"
#include "engine/ScriptRunner.h"
#include "framework/WidgetManager.h"
#include "game/effects/LoadingTransition.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameScreens.h"
#include "game/scenes/HudMaker.h"
#include "game/scenes/Scene.h"
#include "game/shell/InGameHost.h"
#include "game/shell/MyGameApp.h"
#include "game/shell/PlayerState.h"
#include "game/shell/ProfileManager.h"
#include "game/shell/SceneStats.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "sound/MusicInterface.h"
#include "tests/game/minigames/StubMinigame.h"
#include "tests/support/QuietGameHud.h"
#include "tests/support/TestEnv.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// mSaveFolder is set in the constructor, so it already holds the test's own folder when SetUp
// hands the application to the runner and calls Load.
class HostTestApp : public MyGameApp {
public:
    explicit HostTestApp(const std::string& saveFolder) {
        mSaveFolder = saveFolder;
        mSaveOnExit = false;
    }
};

// Each call is noted and then passed on to the real class, so the size of mFades is the number of
// fades asked for and the fade itself still takes place.
class RecordingMusic : public MusicInterface {
public:
    void FadeOutAll(bool stopWhenFaded, double speed) override {
        mFades.push_back(speed);
        MusicInterface::FadeOutAll(stopWhenFaded, speed);
    }
    std::vector<double> mFades;
};

// Records the scenes entered (each one a Scene built) and the script events; its HUD widget
// is whatever the maker made last.
class FakeHud : public QuietGameHud, public HudMaker {
public:
    // A plain widget, as the HUD is.
    Widget* MakeHud() override {
        // Made with new and not kept here: the host takes it as a child, and the tests reach it
        // through GetHud.
        auto* hud = new PassiveWidget(0, 0, nullptr, false);
        hud->mZOrder = 5;
        return hud;
    }
    void HandleScriptEvent(const std::string& text) override { mEvents.push_back(text); }
    void OnSceneEntered(const std::string& scene) override {
        mEntered.push_back(scene);
        // The name is already in mEntered when the hook runs. The hook is empty unless a test sets
        // it, and a test whose hook captures its locals has to clear it before they go out of
        // scope.
        if (mOnEntered) mOnEntered();
    }
    void FinishHintRecharge() override { mCalls.push_back("recharge"); }
    std::vector<std::string> mEntered;
    std::vector<std::string> mEvents;
    std::vector<std::string> mCalls;
    std::function<void()> mOnEntered;
};

// Stands in for the game's screens: the calls the tests care about are written to mCalls in order,
// and the rest answer null or false, or do nothing. Both screens are held by weak references, so
// the getters give null once a widget is gone and never a dangling pointer.
class FakeScreens : public GameScreens {
public:
    DynamicWidget* CreateHiddenObjectScreen(const std::string& instance, float x, float y) override {
        // The casts drop the fraction so the text is easy to compare: "attic" at 320.0 and 240.0
        // is noted as "hidden-object attic 320,240".
        mCalls.push_back("hidden-object " + instance + " " + std::to_string(static_cast<int>(x)) + "," +
                         std::to_string(static_cast<int>(y)));
        return Make();
    }
    DynamicWidget* CreateMinigameScreen(const std::string& minigame) override {
        mCalls.push_back("minigame " + minigame);
        DynamicWidget* screen = Make();
        // Only minigame screens are remembered, as GetPopupScreen has to find them; a
        // hidden-object screen is handed out and forgotten.
        mPopup.Set(screen);
        return screen;
    }
    Widget* GetFullScreen() override { return mFull.Get(); }
    DynamicWidget* CreateMap() override { return nullptr; }
    Widget* GetHiddenObjectScreen() override { return nullptr; }
    Widget* GetMapScreen() override { return nullptr; }
    void CloseScreen(Widget*) override {}
    Widget* GetPopupScreen() override { return mPopup.Get(); }
    bool IsMapOpen() override { return false; }
    bool HasHiddenObjectScene() override { return false; }
    void CompleteHiddenObjectScreen() override { mCalls.push_back("complete"); }
    void ShowItemListOverlay() override { mCalls.push_back("list"); }
    void OpenBlurredBackground() override { mCalls.push_back("blur"); }
    void CloseBlurredBackground() override {}
    // The caller has to put the widget into a tree or it is never freed. Its x of 200 is what the
    // restore test later looks for on the overlay's "popup" object.
    static DynamicWidget* Make() {
        auto* screen = new DynamicWidget(200, 100, nullptr, 1.0f);
        screen->Resize(200, 100, 400, 300);
        return screen;
    }
    std::vector<std::string> mCalls;
    WeakWidget<DynamicWidget> mFull;
    WeakWidget<DynamicWidget> mPopup;
};

// Three rooms whose small pictures the scene loader loads; "harbour" has two looks of its own
// with a picture each.
const char* const kScenes = R"(<scenes count='3'>
<scene name='harbour'>
  <scene-state name='day' background='harbour_day' music='theme_a'/>
  <scene-state name='dusk' background='harbour_dusk' music='theme_b'/>
  <object name='boat'><object-state name='afloat' image='boat'/></object>
  <trigger name='to_cottage'>
    <point x='1180' y='300'/><point x='1280' y='300'/><point x='1280' y='500'/><point x='1180' y='500'/>
    <trigger-state name='open'><interaction action='cottage' action-type='0'/></trigger-state>
  </trigger>
</scene>
<scene name='cottage'>
  <scene-state name='closed' background='cottage_bg' music='theme_b'/>
  <object name='shelf'><object-state name='full' image='shelf'/></object>
</scene>
<scene name='cellar'>
  <scene-state name='dark' background='cellar_bg'/>
</scene>
</scenes>)";

// Transitions meet the load in either order; each defines "after" once past "finish-loading".
const char* const kScripts = R"(
<animation name='scene_transition'><finish-loading/><pause time='2'/></animation>
<animation name='popup_transition'><finish-loading/><pause time='2'/></animation>
<animation name='t_first'><finish-loading/><define after='1'/><pause time='5'/></animation>
<animation name='t_late'><pause time='10'/><finish-loading/><define after='1'/><pause time='5'/></animation>
<animation name='t_twice'><finish-loading/><define after='1'/><finish-loading/><pause time='5'/></animation>
<animation name='t_none'><pause time='3'/></animation>
<animation name='minigame_restore'><pause time='4'/><signal message='show-minigame'/><pause time='2'/></animation>
<animation name='theme_a'><persist/></animation>
<animation name='theme_b'><persist/></animation>
<animation name='theme_c'><persist/></animation>
)";

// Returns void because the ASSERT macros need that. A failing one leaves only this function, with
// the failure recorded for the test.
void WriteImage(const std::string& path, int width, int height, std::uint32_t argb) {
    ImageData data;
    ASSERT_TRUE(data.Create(width, height));
    std::fill(data.Bits(), data.Bits() + static_cast<size_t>(width) * height, argb);
    ASSERT_TRUE(WritePngImage(path, data));
}

// Gives each test a small content folder, the application running on it, and the fakes registered
// in the globals the game reads. Tests ask the host for something, let Settle carry the load
// through, and then look at what the fakes recorded.
class SceneMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter gives each test of one process its own folder: scene-menu1, scene-menu2 and
        // so on.
        static int counter = 0;
        mFolder = MakeTestFolder("scene-menu" + std::to_string(++counter));
        std::filesystem::create_directories(mFolder + "/images/rooms");
        std::string assets = "<assets><game><dynamic path='images/rooms'/>";
        // A picture named in kScenes has to be in this list as well: the loop both writes its file
        // and declares it in assets.xml.
        for (const char* image :
             {"harbour_day", "harbour_dusk", "cottage_bg", "cellar_bg", "boat", "shelf"}) {
            WriteImage(mFolder + "/images/rooms/" + image + ".png", 64, 36, 0xFF336699u);
            assets += std::string("<image name='") + image + "' path='images/rooms'/>";
        }
        ASSERT_TRUE(Write("properties/assets.xml", assets + "</game></assets>"));
        ASSERT_TRUE(
            Write("properties/animations.xml", "<animations>" + std::string(kScripts) + "</animations>"));
        ASSERT_TRUE(Write("properties/scenes.xml", kScenes));

        auto app = std::make_unique<HostTestApp>(mFolder + "/save/");
        // The plain pointer is taken before the move, since the unique_ptr is empty after it.
        mApp = app.get();
        mRunner = std::make_unique<ScriptRunner>(std::move(app));
        // The recorder takes the place of the application's own music object before Load, so no
        // fade from loading onwards is missed. The fixture never deletes it.
        delete mApp->mMusicInterface;
        mMusic = new RecordingMusic();
        mApp->mMusicInterface = mMusic;
        std::string error;
        ASSERT_TRUE(mRunner->Load(mFolder, &error)) << error;
        { SceneStats scenes(false); }
        // Both pointers lead into mPlayer, a member of the fixture, so TearDown has to clear them
        // before the fixture goes.
        gCurrentPlayerState = &mPlayer;
        gCurrentUniverse = &mPlayer.mUniverses[0];
        SetGameHud(&mHud);
        SetHudMaker(&mHud);
        SetGameScreens(&mScreens);
    }
    void TearDown() override {
        // As a dialog: the application forgets it before the runner takes the tree down.
        if (SceneMenu* host = SceneMenu::GetSceneMenu()) host->Remove();
        // A removed host is gone only after an update, so one is given here while the runner is
        // still alive.
        Update();
        // Reset by hand because members are destroyed in reverse order: mScreens, mHud and mPlayer
        // would go before mRunner. Here the widget tree comes down while the fakes and the player
        // pointers are still in place, and only then are the globals cleared.
        mRunner.reset();
        SetGameHud(nullptr);
        SetHudMaker(nullptr);
        SetGameScreens(nullptr);
        SetCurrentMinigame(nullptr);
        ClearScenes();
        gCurrentPlayerState = nullptr;
        gCurrentUniverse = nullptr;
    }
    // Content is written with single quotes to spare escapes in the C++ text, and each one becomes
    // a double quote here: name='boat' is stored as name="boat". The content can therefore hold no
    // apostrophe of its own.
    bool Write(const std::string& path, std::string text) {
        for (char& c : text)
            if (c == '\'') c = '"';
        return WriteTestFile(mFolder + "/" + path, text);
    }

    // A host shown as the game shows it: its start loads the universe's scene.
    SceneMenu* Show() {
        // MakeSceneMenu gives only a Menu, so the typed pointer comes from the static getter after
        // Show.
        Menu* host = GetInGameHost()->MakeSceneMenu();
        EXPECT_NE(host, nullptr);
        host->Show();
        return SceneMenu::GetSceneMenu();
    }
    // Until the loader has finished, without updating.
    static void WaitForLoader(const SceneMenu* host) {
        // Only the thread's work is over when this returns. The scene is built in a later update,
        // so HasLoadInProgress can still be true, and tests use that gap to look at a load that is
        // done but not built. There is no time limit.
        while (host->IsLoading())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Updates until nothing is loading and no transition is left (at most 200).
    void Settle(SceneMenu* host) {
        // Three things can be unfinished: a load not yet built, a loader thread whose load was
        // dropped, and a transition still playing after the build. Waiting for the thread before
        // each update means that the limit of 200 counts script time only, so a slow disk does not
        // use it up.
        for (int i = 0; i < 200 && (host->HasLoadInProgress() || host->IsLoading() || Transitions(host) > 0);
             ++i) {
            if (host->IsLoading()) WaitForLoader(host);
            Update();
        }
    }
    static int Transitions(const SceneMenu* host) {
        int count = 0;
        for (const Widget* child : host->mChildren)
            if (dynamic_cast<const LoadingTransition*>(child) != nullptr) ++count;
        return count;
    }
    // Empty while there is no scene, as between a LoadScene and its build, so a comparison fails
    // instead of following a null pointer.
    static std::string SceneName(const SceneMenu* host) {
        const Scene* scene = host->GetScene();
        return scene != nullptr ? scene->GetDefinition().mName : "";
    }
    void Update(int count = 1) { mRunner->Update(count); }
    // Characters go straight to the host, one call each, without passing through the widget
    // manager or its focus.
    void Type(SceneMenu* host, const std::string& text) {
        for (char c : text)
            host->KeyChar(c);
    }
    // A name the assets do not know and a known picture that is not in memory both read as false.
    static bool Loaded(const char* image) { return Assets::FindImage(image).value_or(nullptr) != nullptr; }

    std::string mFolder;
    HostTestApp* mApp = nullptr; // the runner's
    RecordingMusic* mMusic = nullptr;
    std::unique_ptr<ScriptRunner> mRunner;
    // Declared after mRunner, so this and the two fakes would be destroyed before it if TearDown
    // did not reset the runner first.
    PlayerState mPlayer;
    FakeHud mHud;
    FakeScreens mScreens;
};

TEST_F(SceneMenuTest, StartsOnTheSavedOrFirstSceneWithTheSavedStatesPictures) {
    struct Case {
        const char* scene;
        const char* state; // null: no entry
        const char* shown;
        std::vector<const char*> loaded;
        std::vector<const char*> notLoaded;
    };
    // The background comes from one scene-state only, while the object's picture is wanted
    // whichever state is chosen: harbour at "dusk" needs harbour_dusk and boat but not
    // harbour_day.
    const std::vector<Case> cases = {
        {"", nullptr, "harbour", {"harbour_day", "boat"}, {"harbour_dusk", "cottage_bg"}},
        {"cottage", nullptr, "cottage", {"cottage_bg", "shelf"}, {"harbour_day"}},
        {"harbour", "dusk", "harbour", {"harbour_dusk", "boat"}, {"harbour_day"}},
        // A saved state the scene does not have: the first state's set.
        {"harbour", "nightfall", "harbour", {"harbour_day", "boat"}, {"harbour_dusk"}},
        // A saved scene the content no longer has: the first scene.
        {"old_harbour", nullptr, "harbour", {"harbour_day", "boat"}, {"harbour_dusk", "cottage_bg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + "/" + (c.state ? c.state : "-"));
        Universe& universe = *gCurrentUniverse;
        // Assigned in place, so gCurrentUniverse keeps pointing at the same object while nothing
        // of the case before is left in it.
        universe = Universe();
        universe.mScene = c.scene;
        // The scene's own state is filed under the scene's name in the same map as other entities.
        // Without an entry the first state in the file counts.
        if (c.state != nullptr) universe.mEntityStates[c.scene] = {c.state, 0};
        SceneMenu* host = Show();
        ASSERT_NE(host, nullptr);
        ASSERT_NE(host->GetHud(), nullptr);
        EXPECT_EQ(host->GetHud()->mParent, host);
        Settle(host);
        EXPECT_EQ(SceneName(host), c.shown);
        EXPECT_EQ(gCurrentUniverse->mScene, c.shown);
        for (const char* image : c.loaded)
            EXPECT_TRUE(Loaded(image)) << image;
        for (const char* image : c.notLoaded)
            EXPECT_FALSE(Loaded(image)) << image;
        // The next case depends on this: the first one loads harbour_day and the second expects it
        // not to be loaded, so the pictures must go with their host.
        host->Remove();
        Update();
        EXPECT_EQ(SceneMenu::GetSceneMenu(), nullptr);
        EXPECT_FALSE(GetInGameHost()->Exists());
    }
}

TEST_F(SceneMenuTest, LoadAndFinishLoadingMeetInEitherOrderAndBuildOnceBeforeTheScriptGoesOn) {
    SceneMenu* host = Show();
    Settle(host);
    for (const char* script : {"t_first", "t_late", "t_twice"}) {
        SCOPED_TRACE(script);
        const std::string from = SceneName(host);
        // Each pass asks for a scene other than the one shown. From the harbour, t_first goes to
        // the cottage, t_late back to the harbour and t_twice to the cottage again.
        const std::string to = from == "harbour" ? "cottage" : "harbour";
        mHud.mEntered.clear();
        host->LoadScene(to, script);
        // Held weakly because the transition deletes itself during Settle; the last check of the
        // loop is that this has become null.
        WeakWidget<LoadingTransition> transition;
        transition.Set(host->GetTransition());
        ASSERT_NE(transition.Get(), nullptr);
        EXPECT_NE(transition.Get()->mObjects.count("screenshot"), 0u);
        EXPECT_EQ(host->GetScene(), nullptr); // the picture of the old one covers the screen
        // Starts as true so that the check below also fails if the hook never runs. The script
        // defines "after" just past "finish-loading", so finding it during the build would mean
        // the script had gone on too early.
        bool afterAtBuild = true;
        mHud.mOnEntered = [&] { afterAtBuild = transition.Get()->mVariables.count("after") > 0; };
        if (std::string(script) == "t_late") {
            // The load finishes first: the transition only hears of it, and builds at the word.
            WaitForLoader(host);
            Update();
            EXPECT_TRUE(transition.Get()->IsLoadingDone());
            EXPECT_TRUE(mHud.mEntered.empty());
        } else {
            // The script is at the word first, and waits there.
            EXPECT_EQ(transition.Get()->mWaitState, LoadingTransition::kWaitLoading);
            // The loader is done here but no update has run, so nothing may be built yet: building
            // belongs to the update, not to the loader's thread.
            WaitForLoader(host);
            EXPECT_TRUE(mHud.mEntered.empty());
        }
        Settle(host);
        // The hook refers to locals of this pass, so it must not outlive them.
        mHud.mOnEntered = nullptr;
        // Comparing the whole list also proves a single build, which matters for t_twice, whose
        // script comes to "finish-loading" a second time.
        EXPECT_EQ(mHud.mEntered, std::vector<std::string>{to});
        EXPECT_FALSE(afterAtBuild);
        EXPECT_EQ(SceneName(host), to);
        EXPECT_EQ(transition.Get(), nullptr);
    }
}

TEST_F(SceneMenuTest, ALoadWhoseTransitionGoesUnbuiltIsDroppedAndTheNextOneWorks) {
    SceneMenu* host = Show();
    Settle(host);
    mHud.mEntered.clear();
    struct Case {
        const char* name;
        const char* script;
        bool removeTransition;
    };
    for (const Case& c : {Case{"removed before the load ends", "t_first", true},
                          Case{"a script without finish-loading", "t_none", false}}) {
        SCOPED_TRACE(c.name);
        host->LoadScene("cellar", c.script);
        LoadingTransition* transition = host->GetTransition();
        ASSERT_NE(transition, nullptr);
        if (c.removeTransition) transition->Remove();
        Settle(host);
        // Further updates after everything has settled, so that a build arriving late would still
        // be caught.
        Update(5);
        EXPECT_TRUE(mHud.mEntered.empty());
        // The old scene was given up when the load was asked for and does not come back when the
        // load is dropped. The second case therefore starts with no scene at all.
        EXPECT_EQ(host->GetScene(), nullptr);
        EXPECT_FALSE(host->HasLoadInProgress());
    }
    // An empty script name means the host's own scene_transition.
    host->LoadScene("cellar", "");
    Settle(host);
    EXPECT_EQ(SceneName(host), "cellar");
}

TEST_F(SceneMenuTest, ARequestDuringALoadIsIgnored) {
    SceneMenu* host = Show();
    // Show has already started the load of the universe's scene, so the requests below arrive
    // while it is under way.
    ASSERT_TRUE(host->HasLoadInProgress());
    host->LoadScene("cottage", "");
    host->OpenHiddenObjectOrMinigame(1, "attic", 0, 0);
    host->OpenPopupMinigame(2, "dial", 0, 0);
    // The loaded but unbuilt scene is still in progress too.
    WaitForLoader(host);
    host->LoadScene("cottage", "");
    Settle(host);
    EXPECT_EQ(mHud.mEntered, std::vector<std::string>{"harbour"});
    EXPECT_EQ(SceneName(host), "harbour");
    // Not even "blur" was noted, so a refused popup request leaves the screen behind it untouched.
    EXPECT_TRUE(mScreens.mCalls.empty());
}

TEST_F(SceneMenuTest, BadRequestsChangeNothingOrFallBackToTheHostsTransition) {
    SceneMenu* host = Show();
    Settle(host);
    Scene* harbour = host->GetScene();
    host->LoadScene("nowhere", "");
    host->LoadScene("", "");
    EXPECT_FALSE(host->HasLoadInProgress());
    // The same object, not just the same name: an unknown or empty scene name must not rebuild the
    // scene.
    EXPECT_EQ(host->GetScene(), harbour);

    // A transition the library lacks: the host's own is used.
    host->LoadScene("cottage", "no_such_script");
    ASSERT_NE(host->GetTransition(), nullptr);
    EXPECT_EQ(host->GetTransition()->mScript->mName, "scene_transition");
    Settle(host);
    EXPECT_EQ(SceneName(host), "cottage");

    // Without that one either, the load is built when it is done.
    StoreScript(Script{"scene_transition", "", {}, {}});
    host->LoadScene("cellar", "");
    // A script stored with nothing in it counts as missing, so no transition is made and the build
    // does not wait for a "finish-loading".
    EXPECT_EQ(host->GetTransition(), nullptr);
    Settle(host);
    EXPECT_EQ(SceneName(host), "cellar");
}

TEST_F(SceneMenuTest, AClickOnATypeZeroEntityChangesTheScene) {
    SceneMenu* host = Show();
    Settle(host);
    WidgetManager* manager = mApp->mWidgetManager;
    // The middle of the to_cottage trigger, which spans x 1180 to 1280 and y 300 to 500. Its open
    // state has action-type 0 with "cottage" as the action, so the click names the scene to load.
    manager->MouseMove(1230, 400);
    manager->MouseDown(1230, 400, 1);
    manager->MouseUp(1230, 400, 1);
    Settle(host);
    EXPECT_EQ(SceneName(host), "cottage");
    EXPECT_EQ(mHud.mEntered, (std::vector<std::string>{"harbour", "cottage"}));
}

TEST_F(SceneMenuTest, ScreensAndPopupsAreBuiltAtFinishLoadingAboveTheScene) {
    SceneMenu* host = Show();
    Settle(host);
    Scene* harbour = host->GetScene();

    // A full screen: made at the word with the action's point; the scene stays.
    host->OpenHiddenObjectOrMinigame(SceneMenu::kHiddenObjectScreen, "attic", 320, 240);
    ASSERT_NE(host->GetTransition(), nullptr);
    EXPECT_EQ(host->GetTransition()->mScript->mName, "scene_transition");
    EXPECT_NE(host->GetTransition()->mObjects.count("screenshot"), 0u);
    Settle(host);
    EXPECT_EQ(mScreens.mCalls, std::vector<std::string>{"hidden-object attic 320,240"});
    EXPECT_EQ(host->GetScene(), harbour);

    // A popup: the blur first, no picture of the screen, and the screen known to the
    // transition's script as "minigame" only once built.
    mScreens.mCalls.clear();
    host->OpenPopupMinigame(SceneMenu::kMinigameScreen, "dial", 0, 0);
    WeakWidget<LoadingTransition> transition;
    transition.Set(host->GetTransition());
    ASSERT_NE(transition.Get(), nullptr);
    EXPECT_EQ(transition.Get()->mScript->mName, "popup_transition");
    EXPECT_EQ(transition.Get()->mObjects.count("screenshot"), 0u);
    EXPECT_EQ(transition.Get()->mObjects.count("minigame"), 0u);
    WaitForLoader(host);
    // One update is enough for the build, and popup_transition then pauses for 2, so the
    // transition is still there to be asked for its "minigame" object.
    Update();
    ASSERT_NE(transition.Get(), nullptr);
    EXPECT_EQ(mScreens.mCalls, (std::vector<std::string>{"blur", "minigame dial"}));
    ASSERT_NE(mScreens.mPopup.Get(), nullptr);
    EXPECT_EQ(transition.Get()->mObjects.at("minigame"), mScreens.mPopup.Get());
    EXPECT_EQ(mScreens.mPopup.Get()->mParent, host);

    // A scene change closes the open full screen first.
    mScreens.mFull.Set(FakeScreens::Make());
    // The host owns the screen from here on; mFull only watches it, which is how its closing shows
    // below as null.
    host->AddWidget(mScreens.mFull.Get());
    Settle(host);
    host->LoadScene("cottage", "");
    Update();
    EXPECT_EQ(mScreens.mFull.Get(), nullptr);
}

TEST_F(SceneMenuTest, ARestoredPopupShowsWhenItsOverlaySignalsOrEnds) {
    SceneMenu* host = Show();
    Settle(host);
    host->RestoreMinigamePopup("dial");
    DynamicWidget* popup = mScreens.mPopup.Get();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->mParent, host);
    // A restored popup is made at once, without a load, but stays hidden until the overlay's
    // script gives the word.
    EXPECT_FALSE(popup->mVisible);
    OverlayAnimation* overlay = nullptr;
    for (Widget* child : host->mChildren)
        if (auto* found = dynamic_cast<OverlayAnimation*>(child)) overlay = found;
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->mObjects.count("popup"), 0u);
    EXPECT_EQ(overlay->mObjects.at("popup")->mX, 200);
    // minigame_restore pauses for 4, signals "show-minigame" and pauses for 2 more; six updates
    // take it past the signal. The HUD hears the same message as an event.
    Update(6);
    EXPECT_TRUE(popup->mVisible);
    EXPECT_EQ(mHud.mEvents, std::vector<std::string>{"show-minigame"});

    // Without its script there is no overlay, and the popup is never hidden.
    StoreScript(Script{"minigame_restore", "", {}, {}});
    host->RestoreMinigamePopup("dial");
    EXPECT_TRUE(mScreens.mPopup.Get()->mVisible);
}

TEST_F(SceneMenuTest, OneTrackPlaysAtATimeAndThePauseHoldsItBack) {
    SceneMenu* host = Show();
    Settle(host);
    // The harbour's day asked for its track.
    ASSERT_NE(host->GetMusic(), nullptr);
    AnimationWidget* first = host->GetMusic();
    EXPECT_EQ(host->GetMusicTrack(), "theme_a");
    EXPECT_EQ(first->mParent, host);
    EXPECT_FALSE(first->mVisible);
    // The first track asks for a fade too, although nothing was playing before it.
    EXPECT_EQ(mMusic->mFades, std::vector<double>{SceneMenu::kMusicFadeSpeed});

    // The track already playing and an empty name are both ignored: the widget stays the same and
    // no second fade is asked for.
    host->PlayMusic("theme_a");
    host->PlayMusic("");
    EXPECT_EQ(host->GetMusic(), first);
    EXPECT_EQ(mMusic->mFades.size(), 1u);

    WeakWidget<AnimationWidget> old;
    old.Set(first);
    host->PlayMusic("theme_b");
    EXPECT_EQ(mMusic->mFades, (std::vector<double>{0.004, 0.004}));
    EXPECT_EQ(host->GetMusicTrack(), "theme_b");
    EXPECT_EQ(host->GetMusic()->mParent, host);
    Update();
    EXPECT_EQ(old.Get(), nullptr);

    // Paused through the application's word: a new track waits outside the tree.
    mApp->PauseMusic();
    // The playing track stays in the tree while paused; the update flag in its remove mask is what
    // holds it still, and ResumeMusic takes the flag out again.
    EXPECT_NE(host->GetMusic()->mFlagsRemoveMask & kWidgetFlagUpdate, 0);
    host->PlayMusic("theme_c");
    AnimationWidget* waiting = host->GetMusic();
    EXPECT_EQ(waiting->mParent, nullptr);
    mApp->ResumeMusic();
    EXPECT_EQ(waiting->mParent, host);
    EXPECT_EQ(waiting->mFlagsRemoveMask & kWidgetFlagUpdate, 0);

    // A screen saver without its music makes none.
    mApp->mScreenSaverMode = true;
    gProfileTable.mScreensaverMusic = false;
    host->PlayMusic("theme_a");
    // The request was dropped before it touched anything, so the earlier track is still the
    // current one.
    EXPECT_EQ(host->GetMusicTrack(), "theme_c");
    gProfileTable.mScreensaverMusic = true;
    host->PlayMusic("theme_a");
    EXPECT_EQ(host->GetMusicTrack(), "theme_a");
    mApp->mScreenSaverMode = false;

    // Paused when the host goes: the track outside the tree goes with it.
    mApp->PauseMusic();
    // Being paused, this track has no parent, so taking down the host's children does not reach it
    // and the host has to free it itself.
    host->PlayMusic("theme_b");
    host->Remove();
    Update();
    EXPECT_EQ(SceneMenu::GetSceneMenu(), nullptr);
}

TEST_F(SceneMenuTest, PlayTimeCarriesAndStandsStillWhilePaused) {
    SceneMenu* host = Show();
    Settle(host);
    Universe& universe = *gCurrentUniverse;
    universe.mHours = 2;
    universe.mMinutes = 59;
    // One update adds one hundredth, and 6000 of them make a minute. So 2:59 with 5999 becomes
    // 6000, which carries to minute 60, which carries to hour 3, leaving 3:00 with 0.
    universe.mCentiseconds = 5999;
    Update();
    EXPECT_EQ(universe.mHours, 3);
    EXPECT_EQ(universe.mMinutes, 0);
    EXPECT_EQ(universe.mCentiseconds, 0);
    Update(5);
    EXPECT_EQ(universe.mCentiseconds, 5);
    // Set directly, so that the clock is tested against the pause count alone.
    mApp->mPauseCount = 1;
    Update(5);
    EXPECT_EQ(universe.mCentiseconds, 5);
    mApp->mPauseCount = 0;
    // Loads finish while paused: only the script of the transition waits.
    host->LoadScene("cottage", "");
    mApp->mPauseCount = 1;
    WaitForLoader(host);
    // An update while paused, after the loader has finished: the loaded scene must not be lost,
    // and the transition plays on once the count is back at 0.
    Update();
    mApp->mPauseCount = 0;
    Settle(host);
    EXPECT_EQ(SceneName(host), "cottage");
}

TEST_F(SceneMenuTest, TheFourTypedCodes) {
    SceneMenu* host = Show();
    Settle(host);
    Type(host, SceneMenu::kCompleteHiddenObjectCode);
    Type(host, SceneMenu::kItemListCode);
    Type(host, SceneMenu::kRechargeHintCode);
    EXPECT_EQ(mScreens.mCalls, (std::vector<std::string>{"complete", "list"}));
    EXPECT_EQ(mHud.mCalls, std::vector<std::string>{"recharge"});
    // The skip needs a current minigame that is not the inventory puzzle.
    Type(host, SceneMenu::kSkipMinigameCode);
    {
        // Only the name differs from the stub in the next block, so the name alone is what keeps
        // the inventory puzzle from being skipped.
        StubMinigame inventoryPuzzle("inv-puzzle");
        Type(host, SceneMenu::kSkipMinigameCode);
        EXPECT_EQ(inventoryPuzzle.GetState(), kMinigameIdle);
    }
    {
        StubMinigame dial("dial-puzzle");
        Type(host, SceneMenu::kSkipMinigameCode);
        EXPECT_EQ(dial.GetState(), kMinigameComplete);
    }

    // The application's codes still reach it: the scene data is not read again under a host.
    const SceneRecord* record = FindSceneDefinition("harbour");
    // The record's address stands for the whole scene data: if it is unchanged, the definitions
    // the host is using were not replaced under it.
    Type(host, MyGameApp::kReloadScenesCode);
    EXPECT_EQ(FindSceneDefinition("harbour"), record);
}

// Under ThreadSanitizer too (scripts/test.sh): hosts removed at random moments of their loads
// never build after removal, and nothing is left behind.
TEST_F(SceneMenuTest, LoaderThreadsHostsRemovedAtRandomMomentsBuildNothingAfterwards) {
    // A fixed seed repeats the same updates and sleeps in each run; where they fall in a load
    // still depends on the threads.
    std::mt19937 random(1234);
    const char* const scenes[] = {"harbour", "cottage", "cellar"};
    int removedMidLoad = 0;
    for (int i = 0; i < 200; ++i) {
        gCurrentUniverse->mScene = scenes[i % 3];
        SceneMenu* host = Show();
        ASSERT_NE(host, nullptr);
        // From 0 to 3 updates and a sleep of up to 2999 microseconds put the removal before,
        // during or after the loader's work, or after the build.
        const int updates = static_cast<int>(random() % 4);
        const int sleepUs = static_cast<int>(random() % 3000);
        for (int u = 0; u < updates; ++u)
            Update();
        std::this_thread::sleep_for(std::chrono::microseconds(sleepUs));
        if (host->HasLoadInProgress()) ++removedMidLoad;
        host->Remove();
        // Counted after Remove, because a scene built before the removal is allowed. The three
        // updates that follow must add none.
        const size_t built = mHud.mEntered.size();
        Update(3);
        EXPECT_EQ(mHud.mEntered.size(), built);
        EXPECT_EQ(SceneMenu::GetSceneMenu(), nullptr);
        EXPECT_EQ(Scene::GetCurrentScene(), nullptr);
    }
    // Guards the test itself: if each load were over before its removal, the checks above would
    // pass without having tried anything.
    EXPECT_GT(removedMidLoad, 0);
}

} // namespace
