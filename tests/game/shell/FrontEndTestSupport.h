#pragma once

// The game's application for the front end's tests, without a window: its save folder is the
// test's own, its sounds are recorded, and updates and frames are driven by the test. Fakes
// stand in for the seams the front end reaches (the in-game host, the menu backdrops, the
// options and player-select menus); each is installed while it lives.

#include "engine/AnimationStats.h"
#include "engine/Assets.h"
#include "engine/Fonts.h"
#include "engine/Menu.h"
#include "engine/PassiveWidget.h"
#include "engine/Script.h"
#include "framework/WidgetManager.h"
#include "game/shell/FrontEndMenuMaker.h"
#include "game/shell/InGameHost.h"
#include "game/shell/MyGameApp.h"
#include "game/shell/PlayerState.h"
#include "game/shell/ProfileManager.h"
#include "game/shell/SceneBackdropMaker.h"
#include "game/shell/SceneDefinitions.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Every glyph 10 pixels wide, lines 20 high, so any byte counts as visible.
class WideFont : public Font {
public:
    WideFont() {
        mHeight = 20;
        mAscent = 15;
    }
    int StringWidth(const std::string& text) override { return 10 * static_cast<int>(text.size()); }
    int CharWidth(char) override { return 10; }
    int CharWidthKern(char, char) override { return 10; }
    Font* Duplicate() override { return new WideFont(); }
};

class TestGameApplication : public MyGameApp {
public:
    // A fresh test folder holds the save folder; the profile table starts empty, the fonts the
    // front end names are wide fonts, and the script cache is empty. (The destructor leaves
    // the cache alone: a loading thread may still read scripts until the application's own
    // destructor has waited for it.)
    explicit TestGameApplication(const std::string& test) : mFolder(MakeTestFolder(test)) {
        mSaveFolder = mFolder + "/save/";
        std::filesystem::create_directories(mSaveFolder);
        ProfileManager::ClearProfiles();
        gProfileTable = ProfileTable();
        Fonts::ReleaseAll();
        for (const char* font : {"menu", "button", "button_over", "button_down", "button_disabled"})
            gFonts[font] = new WideFont(); // the application's exit deletes them
        ResetScripts();
    }

    void PlaySamplePan(int id, int) override { mSounds.push_back(id); }

    // One logic update and one smooth update, then the deferred deletions, as the loop does.
    void Step() {
        mWidgetManager->UpdateFrame();
        mWidgetManager->UpdateFrameSmooth(1.0f);
        FlushDeferredDeletes();
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            Step();
    }
    // The widget's own drawing, as a frame does it, into no picture (the tests have no images).
    static void Draw(Widget* widget) {
        Graphics g;
        widget->Draw(&g);
    }

    // Eight slots, the named ones as given (slot index = position), the one at selected chosen.
    void Profiles(const std::vector<std::string>& names, int selected) {
        gProfileTable.mSlots.assign(ProfileManager::kSlotCount, ProfileSlot());
        for (size_t i = 0; i < names.size(); ++i)
            gProfileTable.mSlots[i].mName = names[i];
        ProfileManager::SelectProfile(selected);
    }
    std::string ProfilesFile() const { return mSaveFolder + "profiles.xml"; }

    template <typename T> T* FindMenu() const {
        for (Menu* menu : mRegisteredMenus)
            if (auto* found = dynamic_cast<T*>(menu)) return found;
        return nullptr;
    }

    std::string mFolder;
    std::vector<int> mSounds; // the sound ids played, in order
};

// Stands in for the in-game host: it makes plain menus of its own class when allowed, counts
// them and the music requests.
class FakeSceneMenu : public Menu {
public:
    FakeSceneMenu() : Menu(nullptr, false, false) {}
};

class FakeInGameHost : public InGameHost {
public:
    FakeInGameHost() { SetInGameHost(this); }
    ~FakeInGameHost() override { SetInGameHost(nullptr); }

    Menu* MakeSceneMenu() override {
        if (!mCanMake) return nullptr;
        ++mMade;
        return new FakeSceneMenu();
    }
    bool Exists() override { return mExists; }
    void PauseMusic() override { ++mPauses; }
    void ResumeMusic() override { ++mResumes; }
    void LoadScene(const std::string&, const std::string&) override {}
    void OpenHiddenObjectOrMinigame(int, const std::string&, float, float) override {}
    void OpenPopupMinigame(int, const std::string&, float, float) override {}
    void PlayMusic(const std::string&) override {}

    bool mCanMake = true;
    bool mExists = false;
    int mMade = 0;
    int mPauses = 0;
    int mResumes = 0;
};

// Makes backdrops as the scene model does for a scene: building one makes it its universe's
// current scene. The records asked for are kept (null for a name without a definition).
class FakeBackdrops : public SceneBackdropMaker {
public:
    FakeBackdrops() { SceneBackdropMaker::Set(this); }
    ~FakeBackdrops() override { SceneBackdropMaker::Set(nullptr); }

    Widget* MakeBackdrop(const SceneRecord* record) override {
        mRecords.push_back(record);
        if (gCurrentUniverse && record) gCurrentUniverse->mScene = record->mName;
        auto* backdrop = new PassiveWidget(0, 0, nullptr, true);
        mMade.push_back(backdrop);
        return backdrop;
    }

    std::vector<const SceneRecord*> mRecords;
    std::vector<Widget*> mMade; // compared only
};

class FakeMenuKind : public Menu {
public:
    explicit FakeMenuKind(std::string kind) : Menu(nullptr, false, false), mKind(std::move(kind)) {}
    std::string mKind;
};

class FakeFrontEndMenus : public FrontEndMenuMaker {
public:
    FakeFrontEndMenus() { FrontEndMenuMaker::Set(this); }
    ~FakeFrontEndMenus() override { FrontEndMenuMaker::Set(nullptr); }

    Menu* MakeOptionsMenu() override { return mCanMake ? new FakeMenuKind("options") : nullptr; }
    Menu* MakePlayerSelectMenu() override { return mCanMake ? new FakeMenuKind("player-select") : nullptr; }

    bool mCanMake = true;
};

// Enters the scripts (elements inside <animations>, ' written for ") in the script cache
// through the library's reader.
inline void StoreTestScripts(const std::string& folder, std::string scripts) {
    for (char& c : scripts)
        if (c == '\'') c = '"';
    ASSERT_TRUE(
        WriteTestFile(folder + "/properties/animations.xml", "<animations>" + scripts + "</animations>"));
    InFolder in(folder);
    AnimationStats library(false);
}

// A picture of one colour entered in the image table under its name.
struct TestImage {
    const char* name;
    int width;
    int height;
};

// Writes the pictures as PNG files with an "assets.xml" naming them (and the further elements
// given, ' written for "), and loads them as the game loads its assets, into emptied tables.
inline void StoreTestImages(const std::string& folder, const std::vector<TestImage>& images,
                            std::string moreAssets = "") {
    for (char& c : moreAssets)
        if (c == '\'') c = '"';
    std::string xml = "<assets><game>" + moreAssets;
    std::filesystem::create_directories(folder + "/images");
    for (const TestImage& image : images) {
        ImageData data;
        ASSERT_TRUE(data.Create(image.width, image.height));
        for (int i = 0; i < image.width * image.height; ++i)
            data.Bits()[i] = 0xFFC0C0C0u;
        ASSERT_TRUE(WritePngImage(folder + "/images/" + image.name + ".png", data));
        xml += std::string("<image name=\"") + image.name + "\" path=\"images\"/>";
    }
    ASSERT_TRUE(WriteTestFile(folder + "/properties/assets.xml", xml + "</game></assets>"));
    InFolder in(folder);
    Assets::ResetTables();
    Assets assets(false);
}
