/*
 * Checks how the profiles file is read into the global gProfileTable and written back, along with
 * the renaming, selection and folders of its slots. Constructing a ProfileManager does the reading
 * and the static Save does the writing, so a typical test fills the table, saves, resets and reads
 * again. ProfileTestHost supplies the save folder and records what the manager tells its host,
 * such as the player name. gCurrentPlayerState points into the table and gCurrentUniverse into the
 * selected state, so tests that replace or clear slots also watch these pointers.
 */
#include "game/shell/ProfileManager.h"

#include "framework/KivoAppBase.h"
#include "tests/game/shell/ProfileTestHost.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// An unused slot exactly as it is written, attribute order included. Fresh values are not all
// zero: expert is -1 and walkthrough-page is 1. The only newline is at the end, so a file has one
// per slot.
const std::string kFreeSlot =
    "<profile name=\"\"><state beat=\"0\" expert=\"-1\" best-time=\"0\" walkthrough-page=\"1\" started=\"0\" "
    "hours=\"0\" minutes=\"0\" centiseconds=\"0\"><universe scene=\"\" constructing=\"\" hints-used=\"0\" "
    "hours=\"0\" "
    "minutes=\"0\" centiseconds=\"0\" beat=\"0\"></universe><universe scene=\"\" constructing=\"\" "
    "hints-used=\"0\" "
    "hours=\"0\" minutes=\"0\" centiseconds=\"0\" beat=\"0\"></universe></state></profile>\n";

// Reads the file into a fresh table, as a new run would.
void ReadBack(const ProfileTestHost& host) {
    // The table is cleared first, so a value the reader fails to restore cannot pass as correct by
    // being left over.
    ProfileTestHost::Reset();
    ProfileManager reader{fs::path(host.ProfilesFile())};
}

// Fills every kind of element, with values in an order that differs from their sorted order.
void Populate(const std::string& text) {
    // Some callers have read no file, so the slots have to be created before they are indexed.
    gProfileTable.mSlots.resize(ProfileManager::kSlotCount);
    gProfileTable.mSelected = 1;
    gProfileTable.mScreensaverScene = "harbour" + text;
    gProfileTable.mScreensaverMusic = false;
    ProfileSlot& slot = gProfileTable.mSlots[1];
    // The text is appended to most names below, which takes a test value through every kind of
    // element. It stands last because the end of a value is where a slash matters.
    slot.mName = "Wren" + text;
    PlayerState& state = slot.mState;
    state.mBeat = true;
    state.mExpert = 1;
    state.mBestTime = 95;
    state.mWalkthroughPage = 3;
    // Written as started, hours, minutes and centiseconds: 1, 2, 59 and 5999, the last being one
    // short of the 6000 in a minute.
    state.mPlayTime = {1, 2, 59, 5999};
    state.mCards = {"hearts_ace", "clubs_2" + text};
    state.mAchievements = {"speedrun" + text};
    Universe& u = state.mUniverses[0];
    u.mScene = "cottage" + text;
    u.mConstructing = "lamp";
    u.mHintsUsed = 4;
    u.mHours = 1;
    u.mMinutes = 20;
    u.mCentiseconds = 37;
    u.mBeat = true;
    u.mSkipped = {"tide_dial", "cellar_runes" + text};
    // The order is stored apart from the counts, and both must name the same items. Rope comes
    // before key here, while the sorted map would put key first.
    u.mInventoryOrder = {"rope", "key" + text};
    u.mInventory = {{"rope", 2}, {"key" + text, -1}};
    u.mConstructs = {{"wick", 1}, {"oil_can" + text, 2}};
    u.mEntityStates = {{"door", {"open" + text, -2}}, {"cat", {"", 1}}};
    u.mMapScenes = {"harbour", "cellar" + text};
    ::HogProgress& hog = u.HogProgress("attic" + text);
    hog.mStarted = true;
    hog.mListed = {"teapot", "lens" + text};
    hog.mSelected = {"lens" + text};
    // The call alone creates the entry, so a hog without any progress is written as well.
    u.HogProgress("empty");
    // The words cover a small value, one full byte, all bits set and the top bit alone; a second
    // minigame has no words at all.
    u.mMinigames = {{"tide_dial", {1, 255, 0xFFFFFFFFu, 0x80000000u}}, {"none" + text, {}}};
    u.mParty = {{"wren", 1}, {"bruin" + text, 2}};
    u.mCleared = {"harbour" + text};
    state.mUniverses[1].mScene = "second";
    state.mUniverses[1].mParty = {{"cogwell", 1}};
    gProfileTable.mSlots[7].mName = "Last";
}

} // namespace

TEST(ProfileManager, NoFileGivesEightFreeSlotsWrittenInTheFileShapeExactly) {
    ProfileTestHost host("profiles-fresh");
    // No file exists yet, and reading still leaves a usable table: eight free slots and nothing
    // selected.
    ProfileManager reader;
    EXPECT_EQ(gProfileTable.mSlots.size(), 8u);
    EXPECT_EQ(gProfileTable.mSelected, -1);
    EXPECT_EQ(gCurrentPlayerState, nullptr);

    std::string expected = "<profiles selected=\"-1\" screensaver=\"\" screensaver-music=\"1\">";
    for (int i = 0; i < 8; ++i)
        expected += kFreeSlot;
    expected += "</profiles>";
    EXPECT_EQ(ProfileManager::FormatProfiles(), expected);
    EXPECT_TRUE(ProfileManager::Save());
    EXPECT_EQ(ReadTestFile(host.ProfilesFile()), expected);
    // A save that really writes also has the host write its settings, once per save. The test of
    // skipped saves expects 0 here.
    EXPECT_EQ(host.mSettingsWrites, 1);
}

TEST(ProfileManager, APopulatedTableRoundTripsToIdenticalBytesInTheFileOrder) {
    ProfileTestHost host("profiles-populated");
    Populate("");
    // The copy is taken before saving, so the table read back is compared with what was put in and
    // not with itself.
    const ProfileTable written = gProfileTable;
    ASSERT_TRUE(ProfileManager::Save());
    const std::string bytes = ReadTestFile(host.ProfilesFile());

    // The inventory in its own order, the maps and sets by name, the words as hexadecimal.
    EXPECT_NE(bytes.find("<inventory name=\"rope\" count=\"2\"/><inventory name=\"key\" count=\"-1\"/>"
                         "<construct name=\"oil_can\" count=\"2\"/><construct name=\"wick\" count=\"1\"/>"
                         "<entity-state name=\"cat\" state=\"\" offset=\"1\"/>"),
              std::string::npos);
    // Listed items keep the order they were added in: teapot stays before lens, although sorting
    // would swap them.
    EXPECT_NE(bytes.find("<hog name=\"attic\" started=\"1\"><listed name=\"teapot\"/><listed name=\"lens\"/>"
                         "<selected name=\"lens\"/></hog><hog name=\"empty\" started=\"0\"></hog>"),
              std::string::npos);
    // Each word takes eight digits with leading zeros and no separator: 1 gives 00000001, 255
    // gives 000000FF, and the two large words follow directly.
    EXPECT_NE(bytes.find("<minigame name=\"tide_dial\" state=\"00000001000000FFFFFFFFFF80000000\"/>"),
              std::string::npos);
    EXPECT_NE(
        bytes.find("<state beat=\"1\" expert=\"1\" best-time=\"95\" walkthrough-page=\"3\" started=\"1\" "
                   "hours=\"2\" minutes=\"59\" centiseconds=\"5999\"><card name=\"clubs_2\"/>"),
        std::string::npos);
    // One newline ends each of the eight profiles, and there are no others anywhere in the text.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 8);

    ReadBack(host);
    EXPECT_EQ(gProfileTable, written);
    EXPECT_EQ(gCurrentPlayerState, &gProfileTable.mSlots[1].mState);
    EXPECT_EQ(host.mPlayerName, "Wren");
    gCurrentUniverse = nullptr;
    EXPECT_EQ(ProfileManager::FormatProfiles(), bytes);
}

TEST(ProfileManager, AnyValueSurvivesAnyNumberOfSavesAndLoads) {
    // Values that could upset the writer or the reader: text that already looks like an entity or
    // a tag, slashes at the end, quotes, runs of blanks, control characters, and bytes outside
    // ASCII.
    const char* values[] = {
        "Ann & Bo",    "<x>",
        "say \"hi\"",  "two  spaces   three",
        "line\nbreak", "ends/",
        "/",           "a//",
        "&amp;",       "&lt;/",
        "&nbsp;",      "&bogus;",
        "&",           " lead",
        "trail ",      "it's",
        "tab\there",   "\xC9t\xE9 \x80\x9F",
        "x/ />",       "=\"",
        "--><!--",     "cr\r\n",
    };
    for (const char* value : values) {
        ProfileTestHost host("profiles-values");
        Populate(value);
        const ProfileTable written = gProfileTable;
        std::string first;
        // One round would miss an encoding that grows with each pass. If "&amp;" were encoded
        // again without being decoded first, the second round's bytes would differ from the first.
        for (int round = 0; round < 3; ++round) {
            // Save looks at the current universe's scene to decide whether to write at all. With
            // none selected, no scene can hold it back.
            gCurrentUniverse = nullptr;
            ASSERT_TRUE(ProfileManager::Save()) << value;
            const std::string bytes = ReadTestFile(host.ProfilesFile());
            if (round == 0) first = bytes;
            EXPECT_EQ(bytes, first) << value;
            KivoAppBase app;
            testing::internal::CaptureStderr();
            ReadBack(host);
            // The reader prints parse errors to standard error, as the damaged-file test shows. An
            // empty capture means the value was read without complaint.
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << value;
            EXPECT_EQ(gProfileTable, written) << value;
        }
    }
}

TEST(ProfileManager, NamesAreEscapedAsTheFrameworkEncodesThem) {
    ProfileTestHost host("profiles-escapes");
    // One slot is enough for formatting; the full eight are not required here.
    gProfileTable.mSlots.resize(1);
    gProfileTable.mSlots[0].mName = "A&B  C\nD";
    gProfileTable.mSlots[0].mState.mCards = {"a&b;"};
    const std::string text = ProfileManager::FormatProfiles();
    // Of two blanks in a row the first stays and the second becomes "&nbsp;", while the newline
    // becomes "&cr;".
    EXPECT_NE(text.find("<profile name=\"A&amp;B &nbsp;C&cr;D\">"), std::string::npos);
    // The last value of an empty element, decoded once by the reader, would change if
    // decoded a second time: written with a blank before "/>".
    EXPECT_NE(text.find("<card name=\"a&amp;b;\" />"), std::string::npos);
    gProfileTable.mSlots[0].mName = "ends/";
    // A name ending in a slash would put that slash right before the closing quote and bracket. An
    // extra empty attribute follows it, so the name is no longer the last value of the tag.
    EXPECT_NE(ProfileManager::FormatProfiles().find("<profile name=\"ends/\" end=\"\">"), std::string::npos);
}

TEST(ProfileManager, MinigameWordsAreEightHexDigitsEach) {
    ProfileTestHost host("profiles-words");
    // Lower-case digits count as well. Twelve digits give one word, 0000000A = 10, and the four
    // left over are dropped. A group with a bad digit reads as 0 without upsetting the next, and
    // seven digits give no word.
    ASSERT_TRUE(WriteTestFile(host.ProfilesFile(), R"(<profiles selected="0"><profile name="p"><state>
<universe><minigame name="two" state="00000001000000ff"/><minigame name="twelve" state="0000000A1234"/>
<minigame name="top" state="FFFFFFFF80000000"/><minigame name="junk" state="0000000G00000002"/>
<minigame name="empty" state=""/><minigame name="short" state="1234567"/></universe></state></profile></profiles>)"));
    ProfileManager reader;
    const std::map<std::string, MinigameProgress> expected = {
        {"two", {1, 255}}, {"twelve", {10}}, {"top", {0xFFFFFFFFu, 0x80000000u}},
        {"junk", {0, 2}},  {"empty", {}},    {"short", {}},
    };
    EXPECT_EQ(gProfileTable.mSlots[0].mState.mUniverses[0].mMinigames, expected);
}

TEST(ProfileManager, ReadingLimitsOwnersAndSelection) {
    ProfileTestHost host("profiles-limits");
    // The file breaks the reader's limits on purpose: nine profiles for eight slots, three
    // universes for two places, and elements that come before anything that could own them.
    std::string text = "<profiles screensaver=\"harbour\"><inventory name=\"ownerless\" count=\"1\"/>";
    for (int i = 0; i < 9; ++i) {
        text += "<profile name=\"p" + std::to_string(i) + "\"><card name=\"c\"/><state expert=\"1\">";
        text += "<listed name=\"no hog\"/><hog name=\"h\"/>";
        for (int u = 0; u < 3; ++u)
            text += "<universe scene=\"u" + std::to_string(u) +
                    "\"><listed name=\"no hog yet\"/>"
                    "<inventory name=\"rope\" count=\"1\"/><inventory name=\"key\" count=\"1\"/>"
                    "<inventory name=\"rope\" count=\"5\"/><hog name=\"h\"/><listed name=\"x\"/>"
                    "<card name=\"in u" +
                    std::to_string(u) + "\"/><achievement name=\"in u" + std::to_string(u) + "\"/>" +
                    (u == 2 ? "<universe/><state expert=\"7\"/>" : "") + "</universe>";
        text += "<card name=\"after\"/></state></profile>";
    }
    text += "<card name=\"after\"/></profiles>";
    ASSERT_TRUE(WriteTestFile(host.ProfilesFile(), text));
    ProfileManager reader;

    // The ninth profile, p8, finds no slot and must not overwrite p7 in the last one.
    ASSERT_EQ(gProfileTable.mSlots.size(), 8u);
    EXPECT_EQ(gProfileTable.mSlots[7].mName, "p7");
    EXPECT_EQ(gProfileTable.mScreensaverScene, "harbour");
    // A missing screensaver-music reads as off, whereas a table made without any file writes it as
    // on.
    EXPECT_FALSE(gProfileTable.mScreensaverMusic);
    // Missing "selected" selects slot 0; missing numbers of "state" read as 0.
    EXPECT_EQ(gProfileTable.mSelected, 0);
    EXPECT_EQ(gCurrentPlayerState, &gProfileTable.mSlots[0].mState);
    EXPECT_EQ(host.mPlayerName, "p0");
    const PlayerState& state = gProfileTable.mSlots[7].mState;
    // The expert="7" sits inside the ignored third universe, so the value from the profile's own
    // state stays.
    EXPECT_EQ(state.mExpert, 1);
    // A state that lacks this attribute gets 0, not the 1 a fresh slot starts with.
    EXPECT_EQ(state.mWalkthroughPage, 0);
    // A third universe and everything inside it are ignored; the state goes on after it.
    EXPECT_EQ(state.mCards, (std::set<std::string>{"c", "in u0", "in u1", "after"}));
    EXPECT_EQ(state.mAchievements, (std::set<std::string>{"in u0", "in u1"}));
    for (const Universe& universe : state.mUniverses) {
        EXPECT_NE(universe.mScene, "u2");
        // Rope appears twice in the file but keeps its first place and is listed once. Its later
        // count replaces the earlier one, giving 5 and not 6.
        EXPECT_EQ(universe.mInventoryOrder, (std::vector<std::string>{"rope", "key"}));
        EXPECT_EQ(universe.mInventory.at("rope"), 5);
        // Only an item that follows a hog in the same universe is taken. The one before it is
        // dropped, even though a hog appeared earlier, outside the universe.
        EXPECT_EQ(universe.mHogs.at("h").mListed, std::vector<std::string>{"x"});
    }
    EXPECT_EQ(state.mUniverses[1].mScene, "u1");

    // One past the last slot, a negative index, and a number too large for a 32-bit int all end as
    // no selection.
    for (const char* selected : {"8", "-3", "99999999999"}) {
        ASSERT_TRUE(WriteTestFile(host.ProfilesFile(), std::string("<profiles selected=\"") + selected +
                                                           "\"><profile name=\"a\"/></profiles>"));
        ProfileTestHost::Reset();
        ProfileManager again;
        EXPECT_EQ(gProfileTable.mSelected, -1) << selected;
        EXPECT_EQ(gCurrentPlayerState, nullptr) << selected;
    }
}

TEST(ProfileManager, SaveSkipsWithoutSlotsInTheScreenSaverAndAtTheMainMenu) {
    ProfileTestHost host("profiles-skip");
    ASSERT_TRUE(
        WriteTestFile(host.ProfilesFile(), "<profiles selected=\"0\"><profile name=\"old\"/></profiles>"));
    const std::string before = ReadTestFile(host.ProfilesFile());
    ProfileManager reader;
    PlayerState* state = ProfileManager::CurrentPlayerState();
    ASSERT_NE(state, nullptr);
    // Sets gCurrentUniverse, which the next line writes through and which Save consults for the
    // scene.
    state->SelectUniverse(0);

    gCurrentUniverse->mScene = "main_menu";
    // A skipped save returns true. Only the unchanged file and the settings count at the end show
    // that nothing was written.
    EXPECT_TRUE(ProfileManager::Save());
    // A name that merely starts like the main menu's does not hold a save back, so the screen
    // saver is the only reason left for this skip.
    gCurrentUniverse->mScene = "main_menu2";
    host.mScreenSaver = true;
    EXPECT_TRUE(ProfileManager::Save());
    // With the screen saver off again, the emptied table alone has to stop the next save.
    host.mScreenSaver = false;
    ProfileManager::ClearProfiles();
    EXPECT_TRUE(ProfileManager::Save());
    EXPECT_EQ(ReadTestFile(host.ProfilesFile()), before);
    EXPECT_EQ(host.mSettingsWrites, 0);
}

TEST(ProfileManager, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    ProfileTestHost host("profiles-write-failure");
    Populate("");
    ASSERT_TRUE(ProfileManager::Save());
    const std::string old = ReadTestFile(host.ProfilesFile());
    // The table must differ from the file, or a write that wrongly went through would leave the
    // same bytes and go unnoticed.
    gProfileTable.mSlots[0].mName = "New";
    const std::string temp = host.ProfilesFile() + ".tmp";

    // A file-size limit below the text makes the write itself fail, as a full disk would.
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // 64 bytes is far less than the text needs. Only the soft limit is lowered; the hard one keeps
    // its value, so the old limit can be put back.
    const struct rlimit small = {64, limit.rlim_max};
    // By default SIGXFSZ ends the process. When it is ignored, the write returns an error that
    // Save can handle.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = ProfileManager::Save();
    // The limit holds for the whole process, so it is restored before any check runs, and the
    // result of Save is kept in a variable until then.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    // The text goes to a temporary file first, so a failure halfway leaves the previous profiles
    // readable.
    EXPECT_EQ(ReadTestFile(host.ProfilesFile()), old);
    EXPECT_FALSE(fs::exists(temp));

    // The temporary's place taken by a folder: the open fails.
    fs::create_directories(temp);
    EXPECT_FALSE(ProfileManager::Save());
    EXPECT_EQ(ReadTestFile(host.ProfilesFile()), old);
    fs::remove(temp);

    // A relative save folder is never written to.
    host.mFolder = "relative-save";
    EXPECT_FALSE(ProfileManager::Save());
    EXPECT_FALSE(fs::exists("relative-save"));
}

TEST(ProfileManager, ADamagedFileIsReportedOnceAndKeptBeforeTheFirstSave) {
    ProfileTestHost host("profiles-damaged");
    // The mismatched end tag stands on the fourth line, the one named in the expected message. The
    // profile after it must not be read.
    const std::string damaged = "<profiles selected=\"1\">\n<profile name=\"a\"/>\n<profile name=\"b\">\n"
                                "<state expert=\"1\"></universe>\n<profile name=\"lost\"/></profiles>";
    ASSERT_TRUE(WriteTestFile(host.ProfilesFile(), damaged));
    // The first backup name is already taken, so the new copy has to find another and leave the
    // older one alone.
    ASSERT_TRUE(WriteTestFile(host.ProfilesFile() + ".bad", "older copy"));
    {
        KivoAppBase app;
        testing::internal::CaptureStderr();
        ProfileManager reader;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "FATAL ERROR: End 'universe' Doesn't Match Start 'state' on Line 4 in File '" +
                      host.ProfilesFile() + "'\n");
    }
    // Everything read before the error is kept, including the state whose end tag did not match.
    EXPECT_EQ(gProfileTable.mSlots[1].mName, "b");
    EXPECT_EQ(gProfileTable.mSlots[1].mState.mExpert, 1);
    EXPECT_EQ(gProfileTable.mSlots[2].mName, "");

    ASSERT_TRUE(ProfileManager::Save());
    EXPECT_EQ(ReadTestFile(host.ProfilesFile() + ".bad"), "older copy");
    EXPECT_EQ(ReadTestFile(host.ProfilesFile() + ".bad.2"), damaged);
    // The file on disk is now a sound one and its damaged predecessor has been kept, so the second
    // save makes no further copy.
    ASSERT_TRUE(ProfileManager::Save());
    EXPECT_FALSE(fs::exists(host.ProfilesFile() + ".bad.3"));

    // A file cut short is damaged too.
    const std::string cut = ReadTestFile(host.ProfilesFile()).substr(0, 200);
    ASSERT_TRUE(WriteTestFile(host.ProfilesFile(), cut));
    {
        KivoAppBase app;
        testing::internal::CaptureStderr();
        ProfileTestHost::Reset();
        ProfileManager reader;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Unexpected End of File"), std::string::npos);
    }
    ASSERT_TRUE(ProfileManager::Save());
    // Each damaged read gets a copy of its own. With .bad and .bad.2 taken, this one becomes
    // .bad.3.
    EXPECT_EQ(ReadTestFile(host.ProfilesFile() + ".bad.3"), cut);
}

// With no room for a copy of a damaged file, no save may replace it: each fails, and the
// host is asked once to tell the player.
TEST(ProfileManager, ADamagedFileThatCannotBeKeptIsNeverReplacedAndTheHostIsToldOnce) {
    ProfileTestHost host("profiles-unkept");
    const std::string damaged = "<profiles selected=\"0\"><profile name=\"a\">";
    ASSERT_TRUE(WriteTestFile(host.ProfilesFile(), damaged));
    // Takes every backup name from .bad to .bad.99, so no place is left for a copy.
    for (int n = 1; n <= 99; ++n)
        ASSERT_TRUE(
            WriteTestFile(host.ProfilesFile() + (n == 1 ? ".bad" : ".bad." + std::to_string(n)), "old"));
    {
        KivoAppBase app;
        testing::internal::CaptureStderr();
        ProfileManager reader;
        // Ends the capture; the message itself is checked in the test above.
        testing::internal::GetCapturedStderr();
    }
    EXPECT_FALSE(ProfileManager::Save());
    EXPECT_FALSE(ProfileManager::Save());
    EXPECT_EQ(host.mSavingImpossible, 1);
    EXPECT_EQ(ReadTestFile(host.ProfilesFile()), damaged);

    // A sound file read later is saved over again.
    ASSERT_TRUE(WriteTestFile(host.ProfilesFile(), "<profiles/>"));
    // Reading a sound file lifts the refusal, even when it holds no profiles at all.
    ReadBack(host);
    EXPECT_TRUE(ProfileManager::Save());
}

TEST(ProfileManager, RenamingKeepsOrResetsProgressAndTheCurrentPointersStayValid) {
    ProfileTestHost host("profiles-rename");
    ProfileManager reader;
    // Names the first free slot and selects it in one call, so the host learns the player name as
    // well.
    ProfileManager::UseFirstEmptySlot("Ann");
    EXPECT_EQ(gProfileTable.mSelected, 0);
    EXPECT_EQ(host.mPlayerName, "Ann");
    // Both pointers are remembered here, because renaming has to reset the slot in place. A slot
    // built elsewhere would leave them pointing at old storage.
    PlayerState* current = gCurrentPlayerState;
    ASSERT_EQ(current, &gProfileTable.mSlots[0].mState);
    current->SelectUniverse(0);
    Universe* universe = gCurrentUniverse;
    current->mExpert = 1;
    universe->mScene = "harbour";

    // Giving a slot the name it already has is no new player, so the progress stays.
    ProfileManager::RenameProfile(0, "Ann");
    EXPECT_EQ(current->mExpert, 1);
    ProfileManager::RenameProfileChecked(0, "Bea");
    EXPECT_EQ(host.mPlayerName, "Bea");
    EXPECT_EQ(gCurrentPlayerState, current);
    EXPECT_EQ(gCurrentUniverse, universe);
    // A different name means a different player: the contents return to their fresh values while
    // the addresses stay the same.
    EXPECT_EQ(current->mExpert, -1);
    EXPECT_EQ(universe->mScene, "");
    // Slots run from 0 to 7, so 8, -1 and 9 must be ignored.
    ProfileManager::RenameProfileChecked(8, "x");
    ProfileManager::RenameProfileChecked(-1, "x");
    ProfileManager::RenameProfile(9, "x");

    for (int i = 1; i < 8; ++i)
        ProfileManager::UseFirstEmptySlot("P" + std::to_string(i));
    gProfileTable.mSlots[7].mState.mBeat = true;
    // All eight slots are named by now, so the last one is taken over. Its old progress goes with
    // its old name, hence the beaten flag set just before.
    ProfileManager::UseFirstEmptySlot("Extra");
    EXPECT_EQ(gProfileTable.mSelected, 7);
    EXPECT_EQ(gProfileTable.mSlots[7].mName, "Extra");
    EXPECT_FALSE(gProfileTable.mSlots[7].mState.mBeat);
    ProfileManager::RenameProfileChecked(7, "");
    EXPECT_EQ(gProfileTable.mSlots[7].mName, "");

    // An index outside the table deselects, so no earlier player stays current.
    ProfileManager::SelectProfile(8);
    EXPECT_EQ(gCurrentPlayerState, nullptr);
    ProfileManager::SelectProfile(0);
    // Clearing removes the slots both pointers refer to, so both must be reset with it.
    ProfileManager::ClearProfiles();
    EXPECT_EQ(gCurrentPlayerState, nullptr);
    EXPECT_EQ(gCurrentUniverse, nullptr);
    EXPECT_EQ(ProfileManager::CurrentPlayerState(), nullptr);
    // Without slots there is no last one to take over either, and the table stays empty.
    ProfileManager::UseFirstEmptySlot("nowhere");
    EXPECT_TRUE(gProfileTable.mSlots.empty());
}

TEST(ProfileManager, SlotFoldersStayInsideTheSaveFolder) {
    ProfileTestHost host("profiles-folders");
    ProfileManager reader;
    EXPECT_TRUE(ProfileManager::ProfileFolder(-1).empty());
    EXPECT_TRUE(ProfileManager::ProfileFolder(8).empty());
    // Asking for a valid slot's folder also creates it, which the next check shows. An invalid
    // slot gives an empty path.
    EXPECT_EQ(ProfileManager::ProfileFolder(3), host.mFolder / "3");
    EXPECT_TRUE(fs::is_directory(host.mFolder / "3"));

    // A new name deletes the slot's folder with its contents; a missing one is not made.
    ASSERT_TRUE(WriteTestFile((host.mFolder / "3" / "deep" / "file").string(), "x"));
    ProfileManager::RenameProfile(3, "New");
    EXPECT_FALSE(fs::exists(host.mFolder / "3"));
    ProfileManager::RenameProfile(4, "Other");
    EXPECT_FALSE(fs::exists(host.mFolder / "4"));

    // A link in the slot's place is never followed.
    const fs::path outside = fs::path(MakeTestFolder("profiles-folders-outside"));
    ASSERT_TRUE(WriteTestFile((outside / "keep").string(), "x"));
    // The link leads out of the save folder. Following it while clearing slot 2 would delete files
    // that belong to something else.
    fs::create_directory_symlink(outside, host.mFolder / "2");
    ProfileManager::RenameProfile(2, "Linked");
    EXPECT_TRUE(fs::exists(outside / "keep"));

    // Below a relative save folder nothing is deleted.
    const fs::path work = fs::path(MakeTestFolder("profiles-folders-relative"));
    InFolder in(work.string());
    // The relative paths from here on refer to the folder just made for them, so anything created
    // or deleted stays out of the real working folder.
    fs::create_directories("save/5");
    host.mFolder = "save";
    ProfileManager::RenameProfile(5, "Rel");
    EXPECT_TRUE(fs::exists("save/5"));
    // Nor is a slot folder made there, or in the working folder for an empty save folder.
    for (const char* folder : {"save", ""}) {
        host.mFolder = folder;
        EXPECT_TRUE(ProfileManager::ProfileFolder(6).empty()) << folder;
    }
    EXPECT_FALSE(fs::exists("save/6"));
    EXPECT_FALSE(fs::exists("6"));
}
