/*
 * Runs the asset tables over small assets.xml files and compares what they hold with what fake
 * sound, music and voice players were asked to load or release. AssetsFixture lays out the folder,
 * installs the fakes and resets the tables; its Pass then reads the file. The first pass loads the
 * early groups and counts the rest, so it has to come before the second. Deferred assets stay out
 * of both and come in through asset sets. Tables, voice source and step hook are global, so only
 * one fixture may exist at a time.
 */
#include "engine/Assets.h"

#include "engine/Constants.h"
#include "engine/LoadingStep.h"
#include "framework/KivoAppBase.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "graphics/ImagePrefetch.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// Records what the tables ask; a name containing "missing" does not load.
class FakeSoundManager : public SoundManager {
public:
    bool Initialized() override { return true; }
    int LoadSoundByName(const std::string&) override { return -1; }
    // The call is recorded before its outcome is decided, so refused loads are listed too. The
    // whole name is searched, folders included: a sound in "sounds/rooms/missing" fails just like
    // one called "missing".
    bool LoadSound(int id, const std::string& name) override {
        mLoads.emplace_back(id, name);
        if (mAbortOnLoad) *mAbortOnLoad = true;
        return name.find("missing") == std::string::npos;
    }
    void ReleaseSound(int id) override { mReleases.push_back(id); }
    void SetVolume(double) override {}
    bool SetBaseVolume(int, double) override { return true; }
    bool SetBasePan(int, int) override { return true; }
    SoundInstance* GetSoundInstance(int) override { return nullptr; }
    SoundInstance* FindPlayingInstance(int) override { return nullptr; }
    void ReleaseSounds() override {}
    void ReleaseChannels() override {}
    double GetMasterVolume() override { return 1.0; }
    void SetMasterVolume(double) override {}
    void Flush() override {}
    void SetCooperativeWindow(HWND) override {}
    void StopAllSounds() override {}
    void StopSound(int) override {}
    // Nothing here hands out an id, yet the recorded loads carry 1, 2 and 3: the tables choose the
    // sound ids themselves.
    int GetFreeSoundId() override { return -1; }
    int GetNumSounds() override { return 0; }

    std::vector<std::pair<int, std::string>> mLoads;
    std::vector<int> mReleases;
    std::atomic<bool>* mAbortOnLoad = nullptr; // set by the next load
};

// Loads exactly the files it holds.
class FakeMusic : public MusicInterface {
public:
    explicit FakeMusic(std::set<std::string> files) : mFiles(std::move(files)) {}
    // The file name must match exactly, extension included. That makes the order in which ".ogg"
    // and ".wav" are tried visible in mLoads.
    bool LoadMusic(int songId, const std::string& fileName) override {
        mLoads.emplace_back(songId, fileName);
        return mFiles.count(fileName) > 0;
    }
    void UnloadMusic(int songId) override { mUnloads.push_back(songId); }

    std::set<std::string> mFiles;
    std::vector<std::pair<int, std::string>> mLoads;
    std::vector<int> mUnloads;
};

// The voice source is a function that captures nothing, so it finds the voices of the current
// fixture through this pointer.
FakeMusic* gVoices = nullptr;
int gSteps = 0;

void WritePng(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ImageData data;
    // An ASSERT in a helper leaves only the helper. The test itself goes on and then fails where
    // it misses the picture.
    ASSERT_TRUE(data.Create(2, 2));
    for (int i = 0; i < 4; ++i)
        data.Bits()[i] = 0xFF102030u;
    ASSERT_TRUE(WritePngImage(path, data));
}

// An application with fake sound, music and voices, assets.xml in the test folder's
// "properties/" and the given images written as PNG files below the folder.
class AssetsFixture {
public:
    AssetsFixture(const std::string& test, const std::string& xml, const std::vector<std::string>& images)
        : mFolder(MakeTestFolder(test)),
          mVoices({"voices/hello.ogg", "voices/narrator.wav", "voices/rooms/v1.ogg"}) {
        // The tables outlast a test, so entries of an earlier one are dropped before this one
        // reads its own file.
        Assets::ResetTables();
        EXPECT_TRUE(WriteTestFile(mFolder + "/properties/assets.xml", xml));
        for (const std::string& image : images)
            WritePng(mFolder + "/" + image + ".png");
        mSounds = new FakeSoundManager;
        mMusic = new FakeMusic({"music/theme.ogg", "music/battle.ogg"});
        mApp.mSoundManager = mSounds;
        mApp.mMusicInterface = mMusic;
        gVoices = &mVoices;
        gSteps = 0;
        Assets::SetVoiceInterfaceSource([]() -> MusicInterface* { return gVoices; });
        SetLoadingStepHook([] { ++gSteps; });
    }
    ~AssetsFixture() {
        // This body runs before the members are destroyed, so the tables are emptied and the hooks
        // taken back while the application and the voices they refer to still exist.
        Assets::ResetTables();
        Assets::SetVoiceInterfaceSource(nullptr);
        SetLoadingStepHook(nullptr);
        gVoices = nullptr;
    }
    // A copy would share the two pointers owned by mApp, and gVoices would go on pointing into the
    // first object.
    AssetsFixture(const AssetsFixture&) = delete;
    AssetsFixture& operator=(const AssetsFixture&) = delete;

    // Returns the pass's count.
    int Pass(bool first) {
        // The asset files are named relative to the current folder, so the folder is switched for
        // as long as the pass runs. The constructor of Assets does the whole pass, and its count
        // is ready right after.
        InFolder in(mFolder);
        Assets assets(first);
        return assets.mCount;
    }

    std::string mFolder;
    KivoAppBase mApp;
    FakeSoundManager* mSounds; // owned by mApp
    FakeMusic* mMusic;         // owned by mApp
    FakeMusic mVoices;
};

bool HasImage(const std::string& name) {
    // A lookup has three outcomes: no entry, an entry that holds null after a failed load or a
    // mere lookup, and a picture. Only the last one counts here; tests that care about the
    // difference ask FindImage directly.
    const std::optional<Image*> image = Assets::FindImage(name);
    return image && *image;
}

// The dynamic line marks paths with "rooms/" as deferred. That applies to forest, birds and v1,
// whose folder and name joined contain it, as in "images/rooms/forest".
const char* const kGroupsXml = R"(<assets>
  <intro>
    <image name="logo" path="images"/>
    <sound name="whoosh" path="sounds"/>
  </intro>
  <persistent>
    <image name="cursor" path="images" cols="2" rows="3" offset-x="4" offset-y="-2" minsubdivide="true"/>
    <sound name="click" path="sounds"/>
    <music name="theme" path="music"/>
    <voice name="hello" path="voices"/>
  </persistent>
  <game>
    <dynamic path="rooms/"/>
    <image name="map" path="images" singleframe="true" premultiply="false"/>
    <image name="forest" path="images/rooms"/>
    <sound name="door" path="sounds"/>
    <sound name="birds" path="sounds/rooms"/>
    <voice name="narrator" path="voices"/>
    <voice name="v1" path="voices/rooms"/>
    <music name="battle" path="music"/>
    <alias name="logo_alias" image="logo"/>
    <widget name="unknown"/>
  </game>
</assets>
)";

using Loads = std::vector<std::pair<int, std::string>>;

} // namespace

TEST(Assets, TheFirstPassLoadsIntroAndPersistentAndCountsGameTheSecondLoadsGame) {
    AssetsFixture fixture("assets-groups", kGroupsXml,
                          {"images/logo", "images/cursor", "images/map", "images/rooms/forest"});

    // Deferred assets are neither counted nor loaded.
    EXPECT_EQ(fixture.Pass(true), 6);
    EXPECT_EQ(gSteps, 0);
    EXPECT_TRUE(HasImage("logo"));
    EXPECT_TRUE(HasImage("cursor"));
    EXPECT_FALSE(Assets::FindImage("map"));
    // Ids start at 1 and are counted separately for sounds, music and voices, which is why each of
    // the three lists begins with 1. The extension is added for music and voices, but sounds are
    // passed on without one.
    EXPECT_EQ(fixture.mSounds->mLoads, (Loads{{1, "sounds/whoosh"}, {2, "sounds/click"}}));
    EXPECT_EQ(fixture.mMusic->mLoads, (Loads{{1, "music/theme.ogg"}}));
    EXPECT_EQ(fixture.mVoices.mLoads, (Loads{{1, "voices/hello.ogg"}}));

    Image* cursor = *Assets::FindImage("cursor");
    EXPECT_EQ(cursor->mName, "cursor");
    EXPECT_EQ(cursor->mColumns, 2);
    EXPECT_EQ(cursor->mRows, 3);
    EXPECT_EQ(cursor->mFlags, 1u);
    EXPECT_TRUE(cursor->mHasDrawOffset);
    EXPECT_EQ(cursor->mDrawOffsetX, 4.0f);
    EXPECT_EQ(cursor->mDrawOffsetY, -2.0f);
    EXPECT_FALSE((*Assets::FindImage("logo"))->mHasDrawOffset);

    EXPECT_EQ(fixture.Pass(false), 0);
    // The second pass makes as many steps as the first pass counted, so the count can serve as the
    // total for a progress display. The first pass itself makes none.
    EXPECT_EQ(gSteps, 6);
    EXPECT_EQ(fixture.mSounds->mLoads,
              (Loads{{1, "sounds/whoosh"}, {2, "sounds/click"}, {3, "sounds/door"}}));
    EXPECT_EQ(fixture.mMusic->mLoads, (Loads{{1, "music/theme.ogg"}, {2, "music/battle.ogg"}}));
    // A voice without its ".ogg" file comes from the ".wav" file.
    EXPECT_EQ(fixture.mVoices.mLoads,
              (Loads{{1, "voices/hello.ogg"}, {2, "voices/narrator.ogg"}, {2, "voices/narrator.wav"}}));
    EXPECT_EQ((*Assets::FindImage("map"))->mFlags, 9u);
    EXPECT_FALSE((*Assets::FindImage("map"))->mPremultiplied);
    EXPECT_EQ(GetImageByName("logo_alias"), GetImageByName("logo"));

    EXPECT_FALSE(Assets::FindImage("forest"));
    EXPECT_TRUE(Assets::IsDeferredImage("forest"));
    // The record keeps the file of an image that is not loaded, so that an asset set can load it
    // later.
    EXPECT_EQ(Assets::GetImageRecord("forest").mFile, "images/rooms/forest");
    EXPECT_TRUE(Assets::IsDeferredSound("birds"));
    EXPECT_TRUE(Assets::IsDeferredVoice("v1"));
    EXPECT_FALSE(Assets::IsDeferredImage("map"));

    // Constants read the ids; an undeclared name reads 0, which no asset has.
    ASSERT_TRUE(WriteTestFile(fixture.mFolder + "/properties/constants.xml",
                              "<constants><sound tag=\"s\" value=\"door\"/><sound tag=\"d\" value=\"birds\"/>"
                              "<voice tag=\"v\" value=\"narrator\"/><music tag=\"m\" value=\"battle\"/>"
                              "<sound tag=\"x\" value=\"nothing\"/><voice tag=\"y\" value=\"nothing\"/>"
                              "<music tag=\"z\" value=\"nothing\"/></constants>"));
    // The constants are global as well. They are cleared before reading, so that the comparison
    // sees this file only, and again afterwards for the tests that follow.
    gIntConstants.clear();
    {
        InFolder in(fixture.mFolder);
        Constants constants;
    }
    // A loaded asset gives its id, so door is 3 after whoosh and click. The deferred birds gives
    // 0, as does a name that was not declared; a failed load would give -1.
    const std::map<std::string, int> ids = {{"s", 3}, {"d", 0}, {"v", 2}, {"m", 2},
                                            {"x", 0}, {"y", 0}, {"z", 0}};
    EXPECT_EQ(gIntConstants, ids);
    gIntConstants.clear();
    // The lookups entered "birds" with 0, which still leaves it to be loaded.
    EXPECT_TRUE(Assets::IsDeferredSound("birds"));
}

// What the start-up decodes ahead is exactly what the first pass then loads: it finds every
// picture decoded and leaves none behind. A file that is no asset's is never opened, and a
// file cut short yields what came before the fault, which only the pass itself reports.
TEST(Assets, TheFirstPassImageFilesAreDecodedAheadAndTakenByTheFirstPass) {
    AssetsFixture fixture("assets-ahead", kGroupsXml,
                          {"images/logo", "images/cursor", "images/map", "images/rooms/forest"});
    std::vector<std::string> files;
    {
        // The decoding thread reads from the current folder.
        InFolder in(fixture.mFolder);
        files = Assets::FirstPassImageFiles();
        PrefetchImages(files);
        fixture.Pass(true);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"images/logo", "images/cursor"}));
    for (const std::string& file : files) {
        std::unique_ptr<ImageData> left;
        // Taking a picture removes it from the store, so a false here means that the pass has
        // already fetched it.
        EXPECT_FALSE(TakePrefetchedImage(file, &left)) << file;
    }
    Image* logo = *Assets::FindImage("logo");
    ASSERT_NE(logo->mBits, nullptr);
    EXPECT_EQ(logo->mBits[3], 0xFF102030u);
    // The picture has 2 x 2 pixels, at indices 0 to 3. Index 4 is the extra value behind them and
    // must still hold the sentinel, which shows that the decoded pixels filled their place
    // exactly.
    EXPECT_EQ(logo->mBits[4], kImageSentinel);
    DropPrefetchedImages();

    ASSERT_TRUE(WriteTestFile(fixture.mFolder + "/properties/assets.xml", R"(<assets><intro>
        <image name="up" path="../elsewhere"/><image name="a" path="images"/>
        <image name="b" path="images"/><image name="c" path="images" <oops/></intro></assets>)"));
    InFolder in(fixture.mFolder);
    // The entry "up" leaves the data folder and is left out. The tag of c is broken by the stray
    // "<", so the list ends with b, and the entries read before it are kept.
    EXPECT_EQ(Assets::FirstPassImageFiles(), (std::vector<std::string>{"images/a", "images/b"}));
}

TEST(Assets, AFailedOrUnsafeLoadEntersNullOrMinusOne) {
    // "outside.png" exists beside the data folder: a name must not reach it.
    WritePng(MakeTestFolder("assets-outside") + "/outside.png");
    AssetsFixture fixture("assets-failures", R"(<assets><persistent>
        <image name="gone" path="images"/>
        <image name="outside" path="../assets-outside"/>
        <image name="climb" path="images/../../assets-outside/x/.."/>
        <sound name="missing" path="sounds"/>
        <sound name="etc" path="/etc"/>
        <sound name="backslash" path="\\share"/>
        <sound name="drive" path="C:\\sounds"/>
        <voice name="mute" path="voices"/>
        <voice name="up" path="voices/.."/>
        <music name="silence" path="music"/>
        <music name="escape" path="../music"/>
        <image name="fine" path="images/..x"/>
      </persistent></assets>)",
                          {"images/..x/fine"});
    // The entries try the ways out of the data folder: leading and inner "..", an absolute path,
    // backslashes and a drive letter. They must all end like a missing file, with null or -1 in
    // the table, so that callers have one kind of failure to deal with.
    fixture.Pass(true);
    for (const char* image : {"gone", "outside", "climb"}) {
        SCOPED_TRACE(image);
        // The entry must exist and hold null. A missing entry would mean that the name was not
        // handled at all.
        const std::optional<Image*> entry = Assets::FindImage(image);
        ASSERT_TRUE(entry);
        EXPECT_EQ(*entry, nullptr);
    }
    EXPECT_TRUE(HasImage("fine")); // ".." inside a name is no folder climb
    for (const char* sound : {"missing", "etc", "backslash", "drive"})
        EXPECT_EQ(GetSoundId(sound), -1) << sound;
    EXPECT_EQ(GetVoiceId("mute"), -1);
    EXPECT_EQ(GetVoiceId("up"), -1);
    EXPECT_EQ(GetMusicId("silence"), -1);
    EXPECT_EQ(GetMusicId("escape"), -1);
    // Only the safe names were ever opened.
    EXPECT_EQ(fixture.mSounds->mLoads, (Loads{{1, "sounds/missing"}}));
    // A voice that fails as ".ogg" is tried as ".wav" under the same id, so one missing voice
    // leaves two calls. The refused path of "up" leaves none.
    EXPECT_EQ(fixture.mVoices.mLoads, (Loads{{1, "voices/mute.ogg"}, {1, "voices/mute.wav"}}));
    EXPECT_EQ(fixture.mMusic->mLoads, (Loads{{1, "music/silence.ogg"}}));

    // The font reader's loader keeps a loaded entry and tries a null one again.
    InFolder in(fixture.mFolder);
    Image* fine = *Assets::FindImage("fine");
    EXPECT_EQ(Assets::GetImage("images/..x", "fine"), fine);
    EXPECT_EQ(Assets::GetImage("../assets-outside", "outside"), nullptr);
    // The file appears only now, after the pass has entered null for "gone". The loader must go
    // back to the disk for it and then put the picture into the shared table, where GetImageByName
    // finds it.
    WritePng(fixture.mFolder + "/images/gone.png");
    Image* gone = Assets::GetImage("images", "gone");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(GetImageByName("gone"), gone);
    EXPECT_EQ(gone->mName, "gone");

    // A font's sheet comes as the whole file its descriptor resolved, and is cached under it.
    WritePng(fixture.mFolder + "/fonts/sheet.png");
    Image* sheet = Assets::GetImageFile("fonts/sheet.png", "fonts/sheet.png");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->mFileName, "fonts/sheet.png");
    // The second argument is the key in the cache, so asking again under it returns the same
    // picture and does not load another.
    EXPECT_EQ(Assets::GetImageFile("fonts/sheet.png", "fonts/sheet.png"), sheet);
    EXPECT_EQ(Assets::GetImageFile("../fonts/sheet.png", "climbing sheet"), nullptr);
}

TEST(Assets, AliasesResolveAfterTheFileAndNeverOutliveTheirImage) {
    AssetsFixture fixture("assets-aliases", R"(<assets><intro>
        <alias name="early" image="logo"/>
        <alias name="nowhere" image="ghost"/>
        <alias name="tap" sound="click"/>
        <alias name="neither"/>
        <image name="logo" path="images"/>
        <sound name="whoosh" path="sounds"/>
        <sound name="missing" path="sounds"/>
      </intro><persistent>
        <sound name="click" path="sounds"/>
      </persistent></assets>)",
                          {"images/logo"});
    fixture.Pass(true);
    // The alias stands before its image and the first pass has loaded that image, yet the alias is
    // still open. Aliases are resolved with the second pass, when names from later groups are
    // known, as "tap" needs for "click".
    EXPECT_FALSE(Assets::FindImage("early"));
    fixture.Pass(false);
    ASSERT_TRUE(HasImage("logo"));
    EXPECT_EQ(*Assets::FindImage("early"), *Assets::FindImage("logo"));
    // The comparison with an optional that holds null tells an entry with null from no entry.
    // Resolving "nowhere" looked up "ghost" and so entered both, while "neither" names no target
    // and gets no entry.
    EXPECT_EQ(Assets::FindImage("ghost"), std::optional<Image*>(nullptr));
    EXPECT_EQ(Assets::FindImage("nowhere"), std::optional<Image*>(nullptr));
    EXPECT_FALSE(Assets::FindImage("neither"));
    // The failed sound used up an id: whoosh is 1, missing took 2 and ended as -1, and click is 3,
    // which the alias shares.
    EXPECT_EQ(GetSoundId("tap"), 3);

    // The intro image goes and its alias reads null; the failed intro sound releases nothing.
    Assets::ReleaseIntro();
    EXPECT_FALSE(Assets::FindImage("logo"));
    EXPECT_EQ(Assets::FindImage("early"), std::optional<Image*>(nullptr));
    EXPECT_EQ(fixture.mSounds->mReleases, (std::vector<int>{1}));

    // Shut-down releases a shared id once.
    Assets::ReleaseAll();
    // Both "click" and "tap" hold 3, but it is released once. The 1 is still the one from
    // ReleaseIntro and is not released again.
    EXPECT_EQ(fixture.mSounds->mReleases, (std::vector<int>{1, 3}));
    EXPECT_FALSE(Assets::FindImage("early"));
}

TEST(Assets, AssetSetsLoadWhatTheyNameAndReleaseTheRest) {
    AssetsFixture fixture(
        "assets-sets", R"(<assets><game>
        <dynamic path="rooms/"/>
        <image name="a" path="images/rooms"/>
        <image name="b" path="images/rooms"/>
        <image name="c" path="images/rooms"/>
        <image name="d" path="images/rooms"/>
        <sound name="s1" path="sounds/rooms"/>
        <sound name="s2" path="sounds/rooms/missing"/>
        <voice name="v1" path="voices/rooms"/>
        <image name="plain" path="images"/>
      </game></assets>)",
        {"images/rooms/a", "images/rooms/b", "images/rooms/c", "images/rooms/d", "images/plain"});
    fixture.Pass(true);
    fixture.Pass(false);
    InFolder in(fixture.mFolder); // the deferred files are relative to it
    // The flag is the abort signal that a load watches; false lets it run to its end.
    const std::atomic<bool> go{false};

    AssetTables collected;
    // The path is looked for in folder and name together, so "images/rooms" with "a" matches
    // "rooms/" while "images/plain" does not. Nothing is loaded here; only the names are
    // collected.
    Assets::CollectAssetsByPath("rooms/", collected);
    EXPECT_EQ(collected.mImages, (std::set<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(collected.mSounds, (std::set<std::string>{"s1", "s2"}));
    EXPECT_EQ(collected.mVoices, (std::set<std::string>{"v1"}));

    // A lookup that entered the name does not hide the deferred image.
    EXPECT_EQ(GetImageByName("d"), nullptr);
    EXPECT_TRUE(Assets::IsDeferredImage("d"));

    AssetTables setA;
    setA.mImages = {"a", "b", "c", "plain"};
    setA.mSounds = {"s1"};
    setA.mVoices = {"v1"};
    Assets::LoadAssetSet("A", setA, go);
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(HasImage(name)) << name;
    EXPECT_FALSE(Assets::IsDeferredImage("a"));
    EXPECT_TRUE(Assets::IsDeferredImage("d"));
    // The set loads the deferred assets it names and gives them real ids, where a lookup before
    // would have given 0.
    EXPECT_EQ(GetSoundId("s1"), 1);
    EXPECT_EQ(GetVoiceId("v1"), 1);
    EXPECT_EQ(Assets::GetCurrentSetName(), "A");
    Image* b = GetImageByName("b");
    Image* plain = GetImageByName("plain");

    AssetTables setB;
    setB.mImages = {"b", "c", "d"};
    setB.mSounds = {"s2"};
    Assets::LoadAssetSet("B", setB, go);
    EXPECT_FALSE(Assets::FindImage("a"));
    EXPECT_TRUE(Assets::IsDeferredImage("a"));
    EXPECT_EQ(GetImageByName("b"), b); // shared: kept, not loaded again
    EXPECT_TRUE(HasImage("d"));
    EXPECT_EQ(GetImageByName("plain"), plain); // not deferred: never released by a set
    // The fake refuses names with "missing", which is in the folder of s2. The failure is entered
    // as -1 and does not stop the rest of the set: d is there.
    EXPECT_EQ(GetSoundId("s2"), -1);
    // Set B names neither s1 nor v1, so the 1 they each had in their own table is given back, once
    // to the sounds and once to the voices.
    EXPECT_EQ(fixture.mSounds->mReleases, (std::vector<int>{1}));
    EXPECT_EQ(fixture.mVoices.mUnloads, (std::vector<int>{1}));

    // The same set again does nothing, whatever the tables say.
    Assets::LoadAssetSet("B", setA, go);
    EXPECT_FALSE(Assets::FindImage("a"));

    // An unwanted sound that failed to load is not released with -1.
    Assets::LoadAssetsAdditive(setA, go);
    EXPECT_TRUE(HasImage("a"));
    EXPECT_TRUE(HasImage("d"));
    EXPECT_EQ(Assets::GetCurrentSetName(), "B");

    // An aborted set loads nothing, still releases, and is loaded again next time.
    const std::atomic<bool> stop{true};
    Assets::LoadAssetSet("B", setB, go); // already current
    // The name has to differ from the current one, or the call would return without doing
    // anything. With the flag already up, even b, c and d, which the set names, are gone
    // afterwards.
    Assets::LoadAssetSet("C", setB, stop);
    EXPECT_EQ(Assets::GetCurrentSetName(), "");
    for (const char* name : {"a", "b", "c", "d"})
        EXPECT_FALSE(Assets::FindImage(name)) << name;
    // The additive load had given s1 the id 1 again, so its second release adds another 1. The
    // failed s2 adds nothing.
    EXPECT_EQ(fixture.mSounds->mReleases, (std::vector<int>{1, 1}));
    // The aborted call left the current name empty, so the same name is not mistaken for a set
    // that is already in place.
    Assets::LoadAssetSet("C", setB, go);
    EXPECT_TRUE(HasImage("d"));
    EXPECT_EQ(Assets::GetCurrentSetName(), "C");

    // Abort during a set: nothing after that name loads.
    std::atomic<bool> midway{false};
    // The fake raises the flag from inside the load of s1. This stands for an abort that comes
    // from another thread in the middle of a set, but at a point that is the same in every run.
    fixture.mSounds->mAbortOnLoad = &midway;
    fixture.mSounds->mLoads.clear();
    Assets::LoadAssetSet("A", setA, midway);
    EXPECT_EQ(fixture.mSounds->mLoads, (Loads{{1, "sounds/rooms/s1"}}));
    // The abort came with the sound, so the voice of the same set was not loaded and stays
    // deferred for a later attempt.
    EXPECT_TRUE(Assets::IsDeferredVoice("v1"));
    EXPECT_EQ(Assets::GetCurrentSetName(), "");
}
