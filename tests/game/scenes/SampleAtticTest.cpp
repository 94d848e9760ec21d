// The sample game's attic as content/data holds it: every name its picture and its screens
// use resolves, and both searches play on the real library: the magnifier starts the first,
// wild clicks lock the mouse until the pointer is free again, a hint points at a listed object,
// every listed object is found to completion, and the second search lists what the first left;
// the popups' blurred background fades in and out over the cottage. With BW_SCENE_PICTURES
// naming a folder, the screens are drawn there as PNG files to look at.
#include "base/Utilities.h"
#include "engine/Localization.h"
#include "game/effects/BlurredBackground.h"
#include "game/scenes/HiddenObjectValues.h"
#include "game/scenes/HudCountdownList.h"
#include "tests/game/scenes/HiddenObjectTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

namespace {

using hogtest::FakeScreen;
using hogtest::HogHud;
using scenetest::RecordingApp;

// BW_SOURCE_DIR is joined in by the build, so the tests read the content of the source tree itself
// and an edit there is tested without being copied anywhere.
const std::string kContent = std::string(BW_SOURCE_DIR) + "/content/data";

// The time the picture's miss counting sees. Only Click moves it, by 10 a click, so the gap
// between two clicks is the same on a slow machine as on a fast one.
std::uint32_t gClock = 0;
// A plain function, so that SetUp can hand its address to SetMissClock.
std::uint32_t Clock() {
    return gClock;
}

// Loading the content is done once for the suite, in the static members; whatever a test changes
// (universe, HUD, screen, generator, host) is an ordinary member, which googletest builds anew for
// each test. SetUp lends those members to the game's globals and TearDown takes them back before
// they are destroyed. A test then calls Open, which builds a search under mHostWidget, and drives
// it with Click, FindAll and sRunner->Update.
class SampleAttic : public ::testing::Test {
protected:
    // The registries are global to the test program, so they are emptied first: otherwise records
    // left by another suite could answer the lookups of this one. Load has to come before the
    // stats objects.
    static void SetUpTestSuite() {
        gCharacterNames.clear();
        gItemDefinitions.clear();
        ClearScenes();
        ClearMinigameScenes();
        ClearHiddenObjectScenes();
        auto app = std::make_unique<RecordingApp>();
        // The address is taken before the move, because the runner owns the application from then
        // on.
        sApp = app.get();
        sRunner = new ScriptRunner(std::move(app));
        // Stderr is held from here until the last stats object is built, so that complaints from
        // the load and from the records end up in sMessages, where the first test searches them.
        testing::internal::CaptureStderr();
        sLoaded = sRunner->Load(kContent, nullptr);
        // These locals are never read: they are built for what their constructors leave in the
        // global registries, which the tests look up after the locals are gone.
        GameStats game;
        MinigameStats minigames(false);
        SceneStats scenes(false);
        HiddenObjectStats hiddenObjects(false);
        sMessages = testing::internal::GetCapturedStderr();
    }
    static void TearDownTestSuite() {
        delete sRunner;
        sRunner = nullptr;
        ClearScenes();
        ClearMinigameScenes();
        ClearHiddenObjectScenes();
        gCharacterNames.clear();
        gItemDefinitions.clear();
    }
    // When the load failed, the fatal assertion makes googletest skip the test's body, so no test
    // runs on half-loaded content. TearDown is still called then.
    void SetUp() override {
        ASSERT_TRUE(sLoaded);
        gCurrentUniverse = &mUniverse;
        SetGameHud(&mHud);
        SetHiddenObjectHost(&mScreen);
        SetInGameHost(&mHost);
        HiddenObjectScene::SetMissClock(&Clock);
        SetShuffleGenerator(&mGenerator);
    }
    void TearDown() override {
        // The running widgets are replaced first, while the HUD, hosts, universe and generator
        // they may still refer to are in place; only then are the globals cleared.
        sRunner->Start(nullptr);
        SetGameHud(nullptr);
        SetHiddenObjectHost(nullptr);
        SetInGameHost(nullptr);
        HiddenObjectScene::SetMissClock(nullptr);
        SetShuffleGenerator(nullptr);
        gCurrentUniverse = nullptr;
    }

    // The screen's part as the fixture's fake plays it, on the attic's pictures.
    HiddenObjectScene* Open(const std::string& name) {
        const HiddenObjectInstance* instance = FindHiddenObjectScene(name);
        EXPECT_NE(instance, nullptr);
        // Constant and false: nothing here can call the load off halfway.
        const std::atomic<bool> abort{false};
        Assets::LoadAssetsAdditive(instance->mScene->mPreload, abort);
        mHostWidget = sRunner->Start(new AnimationWidget("", 0, 0, 0));
        mHostWidget->Resize(0, 0, 1280, 720);
        mScreen.mInstance = instance;
        mScreen.mParent = mHostWidget;
        // Emptied for each opening, so a test can compare the whole list with the calls of this
        // search alone.
        mScreen.mCalls.clear();
        // The objects to list are chosen before the picture is built. The choice is kept in
        // mUniverse, where the tests read it back as the search's mListed.
        PickHiddenObjects(*instance, mUniverse);
        mPicture = new HiddenObjectScene(*instance, 640, 100);
        mHostWidget->AddWidget(mPicture);
        return mPicture;
    }
    void Click(const WidgetPoint& at) {
        WidgetManager* manager = sApp->mWidgetManager;
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        // The clock moves before the click, so no two clicks carry the same time: three in a row
        // span 20.
        gClock += 10;
        // The click goes through the widget manager as a player's would, so whatever lies on top
        // at that pixel receives it.
        manager->MouseMove(x, y);
        manager->MouseDown(x, y, 1);
        manager->MouseUp(x, y, 1);
    }
    void Picture(const std::string& name) {
        const char* folder = std::getenv("BW_SCENE_PICTURES");
        // An unset and an empty variable both mean that no pictures are wanted, which keeps an
        // ordinary run from writing files.
        if (folder == nullptr || *folder == 0) return;
        std::unique_ptr<::Image> picture(sApp->mWidgetManager->RenderToImage(mHostWidget));
        ImageData data;
        ASSERT_TRUE(data.Create(picture->mWidth, picture->mHeight));
        // The top byte is the alpha. Setting it to 255 makes the PNG opaque and leaves the colours
        // alone: 0x80102030 becomes 0xFF102030.
        const std::uint32_t* bits = picture->GetBits();
        for (int i = 0; i < picture->mWidth * picture->mHeight; ++i)
            data.Bits()[i] = bits[i] | 0xFF000000u;
        WritePngImage(std::string(folder) + "/" + name + ".png", data);
    }
    // Finds every listed object still in the picture, each at the pixel its hint would show.
    void FindAll() {
        // Each pass finds one object, so the loop normally ends when none is left. The limit of 40
        // matters when a click does not register: the same object would be picked again for ever.
        for (int guard = 0; guard < 40; ++guard) {
            HiddenObjectItem* next = nullptr;
            // There is no break, so the last listed object not yet found is taken. The search
            // starts over on each pass because a find changes the items' state.
            for (HiddenObjectItem* item : mPicture->GetItems())
                if (item->IsListed() && !item->IsFound()) next = item;
            if (next == nullptr) return;
            const WidgetPoint at = next->FindHintTarget();
            // Checked before the click, so an object covered at its own hint pixel is reported by
            // name and not as a click that went astray.
            ASSERT_EQ(sApp->mWidgetManager->GetWidgetAt(at.x, at.y, nullptr, nullptr), next)
                << next->GetName();
            Click(at);
            EXPECT_TRUE(next->IsFound()) << next->GetName();
            sRunner->Update(50);
        }
    }

    // The application belongs to sRunner, so this pointer is good only as long as the runner is.
    static RecordingApp* sApp;
    static ScriptRunner* sRunner;
    static bool sLoaded;
    static std::string sMessages;
    Universe mUniverse;
    HogHud mHud;
    FakeScreen mScreen;
    hogtest::ZeroGenerator mGenerator;
    scenetest::FakeHost mHost;
    // Neither pointer owns its widget: the runner holds the host and the host holds the picture.
    // Picture draws mHostWidget and FindAll plays mPicture, so both must be set before those are
    // called.
    AnimationWidget* mHostWidget = nullptr;
    HiddenObjectScene* mPicture = nullptr;
};

RecordingApp* SampleAttic::sApp = nullptr;
ScriptRunner* SampleAttic::sRunner = nullptr;
bool SampleAttic::sLoaded = false;
std::string SampleAttic::sMessages;

// A deferred image counts as declared although it is not loaded, so names can be checked without
// loading every picture. An empty lookup and one that holds null both count as not found.
bool Declared(const std::string& image) {
    return Assets::FindImage(image).value_or(nullptr) != nullptr || Assets::IsDeferredImage(image);
}

} // namespace

TEST_F(SampleAttic, EveryNameTheAtticUsesResolves) {
    EXPECT_EQ(sMessages.find("FATAL ERROR"), std::string::npos) << sMessages;
    const HiddenObjectInstance* search = FindHiddenObjectScene("attic_search");
    const HiddenObjectInstance* countdown = FindHiddenObjectScene("attic_countdown");
    ASSERT_NE(search, nullptr);
    ASSERT_NE(countdown, nullptr);
    const HiddenObjectSceneRecord& picture = *search->mScene;
    EXPECT_TRUE(Declared(picture.mBackground));
    // Both searches are checked against the one list of objects, because an object's value depends
    // on the instance: the same object may be listed in one search and awarded in the other.
    for (const HiddenObjectInstance* instance : {search, countdown}) {
        SCOPED_TRACE(instance->mName);
        EXPECT_TRUE(SceneItem::IsRunnableScript(instance->mAnimation));
        // An empty name is allowed and means that there is nothing to look up; the same holds for
        // the text below.
        EXPECT_TRUE(instance->mActivationItem.empty() ||
                    FindItemDefinition(instance->mActivationItem) != nullptr);
        EXPECT_TRUE(instance->mActivationText.empty() ||
                    !GetLocalizedString(instance->mActivationText).empty());
        const SceneRecord* cottage = FindSceneDefinition("cottage");
        ASSERT_NE(cottage, nullptr);
        // An effect names a state of a cottage entity, or a scene-state of a scene.
        for (const EntityEffect& effect : instance->mEffects) {
            // Either route is enough. The effect "harbour" "dusk", for instance, is no cottage
            // entity, but passes in the second loop as a scene-state of the scene named harbour.
            bool found = false;
            for (const SceneEntity& entity : cottage->mEntities)
                for (const ObjectState& state : entity.mObjectStates)
                    found = found || (entity.Name() == effect.mName && state.mName == effect.mState);
            if (const SceneRecord* scene = FindSceneDefinition(effect.mName))
                for (const SceneStateRecord& state : scene->mStates)
                    found = found || state.mName == effect.mState;
            EXPECT_TRUE(found) << effect.mName << " " << effect.mState;
        }
        for (const HiddenObjectRecord& object : picture.mObjects) {
            const int value = HiddenObjectValue(object, *instance);
            EXPECT_TRUE(Declared(object.mImage)) << object.mImage;
            EXPECT_TRUE(object.mAnimation.empty() || SceneItem::IsRunnableScript(object.mAnimation));
            // Only an object that may appear in the list needs a text; the others are not asked
            // for one.
            if (MayBeListed(value)) {
                EXPECT_NE(GetLocalizedString(HiddenObjectKey(object)), "") << HiddenObjectKey(object);
            }
            if (value == kHogAwarded) {
                EXPECT_NE(FindItemDefinition(HiddenObjectKey(object)), nullptr) << object.mName;
            }
        }
    }
    const std::string findText = GetLocalizedString(countdown->mFindText);
    // The number has to land where the placeholder stood: in a text such as "Find %d more" both
    // positions are 5.
    EXPECT_EQ(FormatChecked(findText, {7}).find("7"), findText.find("%d")) << findText;
    // The story: the first search gives the lens and the chart's missing piece.
    std::set<std::string> awarded;
    for (const HiddenObjectRecord& object : picture.mObjects)
        if (HiddenObjectValue(object, *search) == kHogAwarded) awarded.insert(object.mName);
    // Compared as sets: the order in the content is free, but one awarded object too many fails as
    // surely as a missing one.
    EXPECT_EQ(awarded, (std::set<std::string>{"lens", "chart_piece"}));
    // With the lens, dusk falls on the harbour.
    EXPECT_NE(std::find(search->mEffects.begin(), search->mEffects.end(), EntityEffect{"harbour", "dusk"}),
              search->mEffects.end());
    for (const char* script :
         {"item_selected", "hog_hint", "disable_mouse", "disabled_mouse_message",
          "disabled_mouse_message_done", "hog_need_activation_item", "hog_got_activation_item", "list_item",
          "list_item_already_done", "list_item_update", "list_item_final", "list_item_hover",
          "list_item_leave", "hog_hint_refilling", "draw_blurred", "fade_blurred"})
        EXPECT_TRUE(SceneItem::IsRunnableScript(script)) << script;
    for (const char* constant : {"hog-items", "list-item-dx", "list-item-dy", "list-item-rows",
                                 "countdown-list-width", "countdown-list-height"})
        EXPECT_GT(GetConstantInt(constant), 0) << constant;
}

// The two searches run in one test because the second depends on what the first wrote into
// mUniverse.
TEST_F(SampleAttic, BothSearchesPlayOnTheRealLibrary) {
    HiddenObjectScene* picture = Open("attic_search");
    sRunner->Update(40);
    Picture("attic_dark");
    ASSERT_NE(picture->GetActivationMessage(), nullptr);
    // Until the magnifier is used, the search has asked nothing of the screen, not even its list.
    EXPECT_TRUE(mScreen.mCalls.empty());
    EXPECT_TRUE(picture->TryActivationItem("magnifier", 600, 400));
    EXPECT_EQ(mScreen.mCalls, std::vector<std::string>{"list"});
    ASSERT_NE(mScreen.mItemList, nullptr);
    EXPECT_EQ(mScreen.mItemList->GetRows().size(), 8u);
    sRunner->Update(30);
    EXPECT_EQ(picture->GetActivationMessage(), nullptr);
    Picture("attic_search");

    // Three quick clicks on the beam lock the mouse; the message takes clicks until it ends.
    for (int i = 0; i < 3; ++i)
        Click({100, 410});
    ASSERT_NE(picture->GetLockWidget(), nullptr);
    sRunner->Update(20);
    Picture("attic_locked");
    // The lock has to be over within these updates, and its message after 20 more, before FindAll
    // starts clicking.
    sRunner->Update(240);
    EXPECT_EQ(picture->GetLockWidget(), nullptr);
    sRunner->Update(20);
    EXPECT_EQ(picture->GetLockMessage(), nullptr);

    // A hint at the first row's object.
    picture->HintItem(mScreen.mItemList->GetRows()[0].mKey);
    sRunner->Update(40);
    Picture("attic_hint");
    EXPECT_EQ(mUniverse.mHintsUsed, 1);

    FindAll();
    EXPECT_EQ(mScreen.mCalls.back(), "complete");
    EXPECT_EQ(mScreen.mItemList->GetRemaining(), 0);
    Picture("attic_search_done");
    picture->AwardInventoryItems();

    // The second search: what the first left, and the medal.
    HiddenObjectScene* second = Open("attic_countdown");
    // The cast confirms that this search put up the countdown and not a list of rows.
    auto* countdown = dynamic_cast<HudCountdownList*>(mScreen.mList);
    ASSERT_NE(countdown, nullptr);
    const std::vector<std::string>& first = mUniverse.HogProgress("attic_search").mListed;
    // Two objects are expected by name; the loop adds each candidate of the first search that it
    // did not list. The check for more than two further down makes sure that something was really
    // left over.
    std::set<std::string> expected = {"brass_medal", "spectacles"};
    for (const HiddenObjectRecord& object : FindHiddenObjectScene("attic_search")->mScene->mObjects)
        if (HiddenObjectValue(object, 1) == kHogCandidate &&
            std::find(first.begin(), first.end(), object.mName) == first.end())
            expected.insert(object.mName);
    const std::vector<std::string>& listed = mUniverse.HogProgress("attic_countdown").mListed;
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
    EXPECT_GT(expected.size(), 2u);
    // The countdown's words, as the content gives them, with what is left.
    const std::string findText = GetLocalizedString("attic_find_text");
    EXPECT_EQ(countdown->GetShownText(), FormatChecked(findText, {static_cast<int>(listed.size())}));
    sRunner->Update(20);
    Picture("attic_countdown");
    mPicture = second;
    FindAll();
    // The text follows the finds: the same sentence now carries 0, where it began with the number
    // of listed objects.
    EXPECT_EQ(countdown->GetShownText(), FormatChecked(findText, {0}));
    EXPECT_EQ(mScreen.mCalls.back(), "complete");
}

// The countdown stands where the HUD panel puts its content, and its sentence is centred under
// the panel's title, as the item list's rows are.
TEST_F(SampleAttic, TheCountdownIsCentredUnderTheFindListsTitle) {
    mHostWidget = sRunner->Start(new AnimationWidget("", 0, 0, 0));
    mHostWidget->Resize(0, 0, 1280, 720);
    auto* countdown = new HudCountdownList(FindHiddenObjectScene("attic_countdown")->mFindText);
    countdown->SetCount(3);
    // The host starts at 0, so moving the countdown to the panel's x puts its pixels in the same
    // coordinates as objective-label-x.
    countdown->Move(static_cast<float>(GetConstantInt("hud-panel-x")), 0);
    mHostWidget->AddWidget(countdown);
    sRunner->Update(2);
    std::unique_ptr<::Image> picture(sApp->mWidgetManager->RenderToImage(mHostWidget));
    ASSERT_NE(picture, nullptr);
    // Started the wrong way round on purpose: if no pixel counts, right stays below left and the
    // assertion after the loop reports that no text was drawn.
    int left = picture->mWidth, right = -1;
    const std::uint32_t* bits = picture->GetBits();
    // Only pixels more than half opaque count, so faint smoothing at the letters' edges does not
    // shift the measured ends.
    for (int y = 0; y < picture->mHeight; ++y)
        for (int x = 0; x < picture->mWidth; ++x)
            if ((bits[y * picture->mWidth + x] >> 24) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, left) << "no text drawn";
    // The 1 accounts for the width of the last pixel: text covering columns 100 to 199 has its
    // centre at 150. Two pixels of difference are allowed.
    EXPECT_NEAR((left + right + 1) / 2.0, GetConstantInt("objective-label-x"), 2.0) << left << ".." << right;
}

TEST_F(SampleAttic, TheBlurredBackgroundFadesInAndOutOverTheCottage) {
    const SceneRecord* cottage = FindSceneDefinition("cottage");
    const std::atomic<bool> abort{false};
    // The pictures are loaded before the scene that shows them is built.
    Assets::LoadAssetSet("cottage", cottage->mStates.front().mPreload, abort);
    mHostWidget = sRunner->Start(new AnimationWidget("", 0, 0, 0));
    mHostWidget->Resize(0, 0, 1280, 720);
    auto* scene = new Scene(*cottage);
    mHostWidget->AddWidget(scene);
    sRunner->Update(2);
    OpenBlurredBackground();
    BlurredBackground* background = BlurredBackground::GetOpen();
    ASSERT_NE(background, nullptr);
    // The blur is finished without any updates, so the test waits in real time, a millisecond at a
    // step, and gives up after 10000 steps instead of hanging.
    for (int i = 0; i < 10000 && !background->IsBlurDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sRunner->Update(40);
    ASSERT_NE(background->GetBlurred(), nullptr);
    EXPECT_EQ(background->GetBlurred()->mOpacity, 1.0f);
    Picture("cottage_blurred");
    CloseBlurredBackground();
    // Checked before the next update: the cottage must already be showing when the blurred picture
    // starts to fade away over it.
    EXPECT_TRUE(scene->mVisible);
    sRunner->Update(30);
    // The pointer is only compared, never followed, since the background may have been destroyed
    // once its fade ended.
    EXPECT_EQ(std::count(mHostWidget->mChildren.begin(), mHostWidget->mChildren.end(), background), 0);
}
