#pragma once

// Shared by the hidden-object tests: the scene tests' fixture with a content folder of its own
// (a picture "attic" in "hiddenobject.xml", its images, a script library whose scripts end
// within a few updates, layout constants and texts), a HUD fake that knows the hint button's
// recharge, a screen fake that makes the real find list and drives it as the screen does, a
// miss clock the test sets and a shuffle generator that always draws 0.

#include "engine/Constants.h"
#include "engine/Localization.h"
#include "game/scenes/HiddenObjectHost.h"
#include "game/scenes/HiddenObjectItem.h"
#include "game/scenes/HiddenObjectItemList.h"
#include "game/scenes/HiddenObjectListItem.h"
#include "game/scenes/HiddenObjectPicker.h"
#include "game/scenes/HiddenObjectScene.h"
#include "game/scenes/HiddenObjectTypeList.h"
#include "game/scenes/ShuffleGenerator.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/PlayerState.h"
#include "tests/game/scenes/SceneTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hogtest {

// Every draw 0: each shuffle moves its last element to the front.
class ZeroGenerator : public ShuffleGenerator {
public:
    int Draw() override { return 0; }
};

class HogHud : public scenetest::FakeHud {
public:
    bool IsHintRecharging() override { return mRecharging; }
    void StartHintRecharge() override {
        ++mRecharges;
        mRecharging = true;
    }
    void PushInventory(int priority) override { mInventoryPushes.push_back(priority); }
    bool mRecharging = false;
    int mRecharges = 0;
    std::vector<int> mInventoryPushes;
};

// The screen's part: the real find list for the instance, in the host widget (where the HUD
// panel would hold it); finds passed on; "complete" noted when the list says so.
class FakeScreen : public HiddenObjectHost {
public:
    void CreateFindList() override {
        mCalls.push_back("list");
        if (mInstance == nullptr || mParent == nullptr) return;
        if (mInstance->mListBased) {
            auto* list = new HiddenObjectItemList(*mInstance);
            mItemList = list;
            mList = list;
            mParent->AddWidget(list);
        } else {
            auto* list = new HiddenObjectTypeList(*mInstance);
            mList = list;
            mParent->AddWidget(list);
        }
    }
    void NotifyItemFound(const std::string& key) override {
        mCalls.push_back("found " + key);
        if (mList != nullptr) mList->ItemFound(key);
    }
    void CheckComplete() override {
        mCalls.push_back("check");
        if (mList != nullptr && mList->ItemDone()) mCalls.push_back("complete");
    }
    std::vector<std::string> mCalls;
    const HiddenObjectInstance* mInstance = nullptr;
    WidgetContainer* mParent = nullptr;
    HiddenObjectList* mList = nullptr;         // in mParent
    HiddenObjectItemList* mItemList = nullptr; // the same, when list-based
};

inline std::uint32_t gNow = 0;
inline std::uint32_t Now() {
    return gNow;
}

// Ends at once or after a few updates; the waits that a test ends itself persist.
const char* const kHogLibrary = R"(
<animation name='hog_hint'><add id='item' image='dot' x='target-x' y='target-y'/><pause time='40'/></animation>
<animation name='disable_mouse'><pause time='20'/></animation>
<animation name='disabled_mouse_message'><persist/></animation>
<animation name='disabled_mouse_message_done'><pause time='10'/></animation>
<animation name='hog_need_activation_item'><persist/></animation>
<animation name='hog_got_activation_item'><pause time='2'/></animation>
<animation name='list_item'><add id='up' image='row'/><pause time='1'/></animation>
<animation name='list_item_already_done'><add id='up' image='row'/><pause time='1'/></animation>
<animation name='list_item_update'><pause time='1'/></animation>
<animation name='list_item_final'><pause time='1'/></animation>
<animation name='list_item_hover'><pause time='1'/></animation>
<animation name='list_item_leave'><pause time='1'/></animation>
<animation name='hog_hint_refilling'><pause time='5'/></animation>
<animation name='dusty'><rain-far y='40' depth='3'/><rain-close y='x' depth='-2'/><skip-if-beat-game/><persist/></animation>
)";

class HogFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        SetGameHud(&mHogHud);
        SetHiddenObjectHost(&mScreen);
        SetShuffleGenerator(&mGenerator);
        HiddenObjectScene::SetMissClock(&Now);
        gNow = 0;
        gCurrentPlayerState = &mPlayer;
    }
    void TearDown() override {
        mHogScene = nullptr;
        SceneFixture::TearDown();
        SetHiddenObjectHost(nullptr);
        SetShuffleGenerator(nullptr);
        HiddenObjectScene::SetMissClock(nullptr);
        gCurrentPlayerState = nullptr;
        ClearHiddenObjectScenes();
    }

    // The picture "attic" (background "attic", music "attic_tune") holding the instances and
    // objects given (' written for "); texts and constants beside the fixed ones.
    void HogContent(const std::string& picture, const std::string& extraScripts = "",
                    const std::string& constants = "", const std::string& texts = "") {
        AddImage("attic", 1280, 720, 0xFF303030u);
        AddImage("red", 100, 100, 0xFFFF0000u);
        AddImage("blue", 100, 100, 0xFF0000FFu);
        AddImage("dot", 3, 3, 0xFFFFFFFFu);
        AddImage("row", 120, 30, 0xFF806040u);
        AddImage("bg", 1280, 720, 0xFF204060u);
        // A ring: transparent in its middle 20 x 20.
        std::vector<std::uint32_t> ring(60 * 60, 0xFF00FF00u);
        for (int y = 20; y < 40; ++y)
            for (int x = 20; x < 40; ++x)
                ring[static_cast<size_t>(y * 60 + x)] = 0;
        AddImage("ring", 60, 60, ring);
        ASSERT_TRUE(
            Write("properties/assets.xml", "<assets><persistent>" + mAssets + "</persistent></assets>"));
        ASSERT_TRUE(Write("properties/constants.xml",
                          "<constants><int tag='opacity_threshold' value='32'/>"
                          "<int tag='list-item-x' value='10'/><int tag='list-item-y' value='5'/>"
                          "<int tag='list-item-dx' value='200'/><int tag='list-item-dy' value='40'/>"
                          "<int tag='list-item-rows' value='4'/><int tag='hog-items' value='8'/>"
                          "<int tag='countdown-list-width' value='300'/>"
                          "<int tag='countdown-list-height' value='60'/>" +
                              constants + "</constants>"));
        const std::string itemSelected =
            mItemSelected.empty() ? "" : "<animation name='item_selected'>" + mItemSelected + "</animation>";
        ASSERT_TRUE(Write("properties/animations.xml", "<animations>" + std::string(scenetest::kLibrary) +
                                                           kHogLibrary + itemSelected + extraScripts +
                                                           "</animations>"));
        ASSERT_TRUE(Write("properties/localization.xml", "<texts><id tag='shells' value='Shells'/>"
                                                         "<id tag='teapot' value='Teapot'/>" +
                                                             texts + "</texts>"));
        ASSERT_TRUE(Write(
            "properties/scenes.xml",
            "<scenes count='1'><scene name='room'><scene-state name='a' background='bg' music='room_tune'/>"
            "</scene></scenes>"));
        ASSERT_TRUE(Write("properties/game.xml", "<game><character name='wren'/></game>"));
        ASSERT_TRUE(Write("properties/minigames.xml", "<scenes count='0'></scenes>"));
        ASSERT_TRUE(Write("properties/hiddenobject.xml",
                          "<scenes count='1'><scene background='attic' music='attic_tune'>" + picture +
                              "</scene></scenes>"));
        std::string error;
        ASSERT_TRUE(mRunner->Load(mFolder, &error)) << error;
        GameStats gameStats;
        MinigameStats minigameStats(false);
        SceneStats sceneStats(false);
        HiddenObjectStats hiddenObjects(false);
    }

    // As the screen opens it: the picker on a first visit, then the picture in the host; with
    // started, as if its activation item had come on an earlier visit.
    HiddenObjectScene* Open(const std::string& name, bool started = false, float x = 300, float y = 200) {
        const HiddenObjectInstance* instance = FindHiddenObjectScene(name);
        EXPECT_NE(instance, nullptr) << name;
        if (instance == nullptr) return nullptr;
        if (mHostWidget == nullptr) {
            mHostWidget = mRunner->Start(new AnimationWidget("", 0, 0, 0));
            mHostWidget->Resize(0, 0, 1280, 720);
            mInventory.mParent = mHostWidget;
        }
        mScreen.mInstance = instance;
        mScreen.mParent = mHostWidget;
        PickHiddenObjects(*instance, mUniverse);
        if (started) mUniverse.HogProgress(name).mStarted = true;
        mHogScene = new HiddenObjectScene(*instance, x, y);
        mHostWidget->AddWidget(mHogScene);
        return mHogScene;
    }

    HiddenObjectItem* Item(const std::string& name) const {
        if (mHogScene == nullptr) return nullptr;
        for (HiddenObjectItem* item : mHogScene->GetItems())
            if (item->GetName() == name) return item;
        return nullptr;
    }
    std::vector<std::string> ItemNames() const {
        std::vector<std::string> names;
        if (mHogScene != nullptr)
            for (HiddenObjectItem* item : mHogScene->GetItems())
                names.push_back(item->GetName());
        return names;
    }
    // The host and all in it go, for a fresh start.
    void Close() {
        mRunner->Start(nullptr);
        mHostWidget = nullptr;
        mHogScene = nullptr;
        mScreen.mList = nullptr;
        mScreen.mItemList = nullptr;
    }
    // A press and release at the point, at the time given on the miss clock.
    void ClickAt(int x, int y, std::uint32_t time) {
        gNow = time;
        Click(x, y);
    }

    // The commands of "item_selected"; empty leaves the library without it.
    std::string mItemSelected = "<selected/><pause time='3'/><done/>";
    HogHud mHogHud;
    FakeScreen mScreen;
    ZeroGenerator mGenerator;
    PlayerState mPlayer;
    HiddenObjectScene* mHogScene = nullptr; // in the host
};

} // namespace hogtest
