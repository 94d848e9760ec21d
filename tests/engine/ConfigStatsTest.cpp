/*
 * Constructing a ConfigStats reads the config from the working directory and applies it to the
 * running application: its title, the cursor hot spots and the data version, whose change empties
 * the program's own data folder. The fixture writes a config, points the data folder at a chosen
 * place, and must exist before Read, since ConfigStats is handed no application. The hot spot
 * table and the data folder override are global, so tests clear or restore them. The last two
 * tests use the packed game data instead, once through an application's Init and once by running
 * the program.
 */
#include "engine/ConfigStats.h"

#include "base/Utilities.h"
#include "framework/KivoAppBase.h"
#include "graphics/D3DInterface.h"
#include "platform/win32/WinUser.h"
#include "tests/framework/ScreenTestSupport.h"
#include "tests/support/TestEnv.h"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// An application with its own settings key, the data folder pointed at a folder of the
// test (restored afterwards) and config.xml in the working directory's "properties/".
class ConfigFixture {
public:
    // The old override is taken in the initialiser list, before the body replaces it.
    ConfigFixture(const std::string& test, const std::string& config, const std::string& dataFolder)
        : mFolder(MakeTestFolder(test)), mOldDataFolder(GetDataFolderOverride()) {
        // A fatal ASSERT can't be used in a constructor, so a failed write is recorded and the
        // test goes on.
        EXPECT_TRUE(WriteTestFile(mFolder + "/properties/config.xml", config));
        // These two names match the last two folders that MakeDataFolder builds by default, which
        // makes that folder the program's own.
        mApp.mCompanyName = "Velmor";
        mApp.mProductName = "Brindlewick";
        // One key for each test name keeps the stored versions of different tests apart.
        mApp.mRegistryKey = "Velmor\\ConfigTest-" + test;
        // The starting version: a config that says 2 counts as unchanged, 3 as changed.
        mApp.mDataVersion = 2;
        SetDataFolderOverride(dataFolder);
    }
    // Runs on an early return from a failed ASSERT too, so the next test doesn't inherit this
    // folder.
    ~ConfigFixture() { SetDataFolderOverride(mOldDataFolder); }
    ConfigFixture(const ConfigFixture&) = delete;
    ConfigFixture& operator=(const ConfigFixture&) = delete;

    // The constructor does all the reading, so the object needs no further call; its results stay
    // in mApp and the global table.
    void Read() {
        InFolder in(mFolder);
        ConfigStats config;
    }
    // The stored "DataVersion", or -1 when none was written.
    int StoredVersion() {
        int value = -1;
        return mApp.RegistryReadInteger("DataVersion", &value) ? value : -1;
    }

    std::string mFolder;
    std::string mOldDataFolder;
    KivoAppBase mApp;
};

// A data folder named after the program, holding a profile, below the test's folder.
std::string MakeDataFolder(const std::string& test, const std::string& company = "Velmor") {
    // The suffix keeps the data folder apart from the fixture's own folder, which is made from the
    // bare test name.
    const std::string base = MakeTestFolder(test + "-data");
    EXPECT_TRUE(WriteTestFile(base + "/" + company + "/Brindlewick/profiles.xml", "<p/>"));
    return base + "\\" + company + "\\Brindlewick\\"; // mixed, as start-up makes it
}

// The file name is appended directly, so the folder must end in a separator. Backslashes become
// slashes first, because a POSIX file system takes a backslash for part of a name.
bool HasProfile(const std::string& dataFolder) {
    std::string path = dataFolder + "profiles.xml";
    for (char& c : path)
        if (c == '\\') c = '/';
    return std::filesystem::exists(path);
}

} // namespace

TEST(ConfigStats, TitleAndCursorHotSpots) {
    ConfigFixture fixture("config-title",
                          "<config><title name=\"Sample Title\"/>"
                          "<cursor name=\"images\\hand\" x=\"11\" y=\"4\"/>"
                          "<cursor name=\"images\\plain\"/></config>",
                          "AppData\\");
    gCursorHotSpots.clear();
    fixture.Read();
    EXPECT_EQ(fixture.mApp.mTitle, "Sample Title");
    // The size is checked before the lookups because operator[] enters a zero point for a missing
    // name, and the "plain" checks would then pass without an entry.
    ASSERT_EQ(gCursorHotSpots.size(), 2u);
    EXPECT_EQ(gCursorHotSpots["images\\hand"].x, 11);
    EXPECT_EQ(gCursorHotSpots["images\\hand"].y, 4);
    EXPECT_EQ(gCursorHotSpots["images\\plain"].x, 0);
    EXPECT_EQ(gCursorHotSpots["images\\plain"].y, 0);
    gCursorHotSpots.clear();
}

// A reset needs a changed version, the program's own folder and a settings key together. With one
// missing, the profile stays, mDataVersion stays 2 and nothing is stored. For "0x10" all three
// hold: it reads as 16, the profile goes, and 16 is both kept and stored.
TEST(ConfigStats, AChangedDataVersionResetsOnlyTheProgramsOwnDataFolder) {
    struct Case {
        const char* test;
        const char* config;
        const char* dataKind; // "own", "foreign", "empty", "relative"
        bool withKey;
        bool deleted;
        int version;       // mDataVersion afterwards (2 before)
        int storedVersion; // -1: nothing written
    } cases[] = {
        {"version-new", "<config version=\"3\"/>", "own", true, true, 3, 3},
        {"version-hex", "<config version=\"0x10\"/>", "own", true, true, 16, 16},
        {"version-same", "<config version=\"2\"/>", "own", true, false, 2, -1},
        {"version-none", "<config><title name=\"t\"/></config>", "own", true, false, 2, -1},
        {"version-foreign", "<config version=\"3\"/>", "foreign", true, false, 2, -1},
        {"version-empty", "<config version=\"3\"/>", "empty", true, false, 2, -1},
        {"version-relative", "<config version=\"3\"/>", "relative", true, false, 2, -1},
        {"version-no-key", "<config version=\"3\"/>", "own", false, false, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        const std::string kind = c.dataKind;
        std::string data = MakeDataFolder(c.test, kind == "foreign" ? "Other" : "Velmor");
        // Remembers where the profile really lies, since the "empty" and "relative" cases hand the
        // application another path.
        const std::string probe = data;
        if (kind == "empty") data = "";
        if (kind == "relative") data = "AppData\\";
        ConfigFixture fixture(c.test, c.config, data);
        // Cleared after the fixture has set it and before Read, so the reader meets an application
        // without a key.
        if (!c.withKey) fixture.mApp.mRegistryKey.clear();
        fixture.Read();
        EXPECT_EQ(HasProfile(probe), !c.deleted);
        EXPECT_EQ(fixture.mApp.mDataVersion, c.version);
        EXPECT_EQ(fixture.StoredVersion(), c.storedVersion);
    }
}

// An own folder is an absolute path ending in company and product, with at least one folder above
// them and no "..". Either separator will do and the last one is optional. "/Velmor/Brindlewick/"
// fails for want of a parent, and "cached/" for lying deeper.
TEST(ConfigStats, OwnDataFolderTable) {
    struct Case {
        const char* folder;
        bool own;
    } cases[] = {
        {"/home/p/.local/share\\Velmor\\Brindlewick\\", true},
        {"/home/p/.local/share/Velmor/Brindlewick", true},
        {"", false},
        {"/", false},
        {"AppData\\", false},
        {"Velmor\\Brindlewick\\", false},
        {"/Velmor/Brindlewick/", false},
        {"/home/p/Other/Brindlewick/", false},
        {"/home/p/Velmor/Brindlewick/..", false},
        {"/home/p/../Velmor/Brindlewick/", false},
        {"/home/p/Velmor/Brindlewick/cached/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfigStats::IsOwnDataFolder(c.folder, "Velmor", "Brindlewick"), c.own) << c.folder;
    // An empty company must not match as a missing path part, even though the product fits.
    EXPECT_FALSE(ConfigStats::IsOwnDataFolder("/home/p/Brindlewick/", "", "Brindlewick"));
}

namespace {

// Reads the config from the start-up hook, so Init itself decides when that happens.
class ConfiguredApp : public HeadlessApp {
public:
    ConfiguredApp() {
        mProductName = "ConfigStartTest";
        mRegistryKey = "Velmor\\ConfigStartTest";
    }
    void ReadConfigHook() override { ConfigStats config; }
};

} // namespace

TEST(ConfigStats, StartUpReadsThePackedConfigBeforeTheWindowExists) {
    // With the pack present and no loose "properties" folder, the values checked below can only
    // come from the pack.
    ASSERT_TRUE(std::filesystem::exists(std::string(BW_GAME_DIR) + "/main.pak"));
    ASSERT_FALSE(std::filesystem::exists(std::string(BW_GAME_DIR) + "/properties"));
    const std::string old = GetDataFolderOverride();
    {
        InFolder in(BW_GAME_DIR);
        ConfiguredApp app;
        app.Init();
        EXPECT_EQ(app.mTitle, "Brindlewick");
        ASSERT_NE(app.mMainWindow, nullptr);
        // Asks SDL for the window's real title, not the application's field.
        EXPECT_STREQ(SDL_GetWindowTitle(GetSdlWindow(app.mMainWindow)), "Brindlewick");
        EXPECT_EQ(app.mDataVersion, 1);
        app.Shutdown();
    }
    SetDataFolderOverride(old);
}

// The program itself: its first run stores the packed config's data version.
TEST(ConfigStats, TheProgramStoresThePackedDataVersion) {
    const std::string home = MakeTestFolder("config-program");
    // The home and XDG folders all point into the test's folder, so the run leaves the user's
    // settings alone. Error output goes to a file for the failure message.
    const std::string command = "env HOME='" + home + "' XDG_CONFIG_HOME='" + home +
                                "/config' XDG_DATA_HOME='" + home + "/data' XDG_RUNTIME_DIR='" + home +
                                "/runtime' BRINDLEWICK_CLOSE_AFTER_MS=300 '" + BW_GAME_DIR +
                                "/brindlewick' 2>'" + home + "/stderr' >/dev/null";
    std::filesystem::create_directories(home + "/runtime");
    // The XDG rules want the runtime folder open to its owner only; replacing the permissions also
    // drops group and other bits left by the umask.
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadTestFile(home + "/stderr");
    const std::string settings = ReadTestFile(home + "/config/Velmor/Brindlewick/settings.reg");
    // The line end belongs to the search: without it a stored 16 would match too.
    EXPECT_NE(settings.find("dword DataVersion 1\n"), std::string::npos) << settings;
}
