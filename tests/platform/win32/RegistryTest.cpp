/*
 * Tests a Windows-style registry whose keys are folders under the test home's config folder, each
 * keeping its values in a settings.reg text file. RegistryStore is tested first on text alone,
 * through Format and Parse, then underneath the Reg* functions, where the tests compare what a
 * handle reads with what lies on disk. Order matters in these: values set through a handle reach
 * the file when the last handle of the key closes, so a test closes its handles before it looks at
 * the file. Each test that writes keys uses a key name of its own, because the files stay in the
 * test home.
 */
#include "platform/win32/RegistryStore.h"
#include "platform/win32/WinBase.h"
#include "platform/win32/WinReg.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Stores the number lowest byte first, as REG_DWORD data is laid out: 85 becomes the bytes 85, 0,
// 0, 0.
RegistryStore::Value Dword(const std::string& name, uint32_t v) {
    RegistryStore::Value value{name, REG_DWORD, {}};
    for (int i = 0; i < 4; ++i)
        value.mData.push_back(static_cast<BYTE>(v >> (8 * i)));
    return value;
}

// The terminating zero is part of the data, as Windows programs pass it: "x" gives two bytes, and
// an empty text gives one zero byte, which differs from a value with no data at all.
RegistryStore::Value Sz(const std::string& name, const std::string& text) {
    RegistryStore::Value value{name, REG_SZ, {text.begin(), text.end()}};
    value.mData.push_back(0);
    return value;
}

// A folder that does not exist gives an empty list, the same as an empty one. The order is
// whatever readdir returns, so a caller that expects several names has to sort them.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) files.push_back(e->d_name);
        closedir(dir);
    }
    return files;
}

// Opens the key, or makes it if it is absent. A failure is recorded but does not stop the calling
// test, so a caller that depends on the handle checks it for null. The caller closes the handle.
HKEY CreateKey(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

} // namespace

// The values are chosen to strain the text form: quotes, a backslash, a tab and a non-ASCII byte,
// an empty name, a name holding separators, and data that does not fit its declared type. Each has
// to come back byte for byte.
TEST(RegistryStore, FormatAndParseKeepEveryValueExactly) {
    std::vector<RegistryStore::Value> values = {
        Dword("MusicVolume", 85),
        Dword("Big", 0xFFFFFFFFu),
        Sz("RuntimeError", "Present: \"lost\" \\ 100%\tdone \xE9"),
        Sz("", ""),
        Sz("name with space=and\\slash", "x"),
        {"Short", REG_DWORD, {1, 2, 3}}, // the wrong size survives as what it is
        {"Blob", REG_BINARY, {0, 255, 10, 13}},
        {"NoTerminator", REG_SZ, {'a', 'b'}},
        {"Empty", REG_BINARY, {}},
    };
    std::string text = RegistryStore::Format(values);
    std::vector<RegistryStore::Value> back;
    ASSERT_TRUE(RegistryStore::Parse(text, &back)) << text;
    ASSERT_EQ(back.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back[i].mName, values[i].mName);
        EXPECT_EQ(back[i].mType, values[i].mType) << values[i].mName;
        EXPECT_EQ(back[i].mData, values[i].mData) << values[i].mName;
    }
    // A round trip alone would also pass if Format and Parse changed together; this line pins the
    // written form, with the number in decimal.
    EXPECT_NE(text.find("dword MusicVolume 85\n"), std::string::npos) << text;
}

// One bad line spoils the whole text: in the second case "dword A 1" is complete, yet it is
// dropped too. 4294967296 is 2 to the power 32, one more than 32 bits hold, and "hex:3" announces
// three bytes where "abc" has only three digits.
TEST(RegistryStore, DamagedTextReadsAsEmpty) {
    const char* damaged[] = {
        "BWREG 2\n",                     // another format
        "BWREG 1\ndword A 1\ndword B 2", // cut short: no final line feed
        "BWREG 1\ndword A 4294967296\n", // does not fit 32 bits
        "BWREG 1\ndword A -1\n",
        "BWREG 1\nsz A \"open\n",
        "BWREG 1\nsz A \"bad \\x4\"\n",
        "BWREG 1\nhex:3 A abc\n",
        "BWREG 1\nhex:3 A zz\n",
        "BWREG 1\nqword A 1\n",
        "BWREG 1\ndword\n",
    };
    for (const char* text : damaged) {
        // Starts with a value in the vector, to show that a failed Parse empties it and does not
        // leave old values behind.
        std::vector<RegistryStore::Value> values = {Dword("left", 1)};
        EXPECT_FALSE(RegistryStore::Parse(text, &values)) << text;
        EXPECT_TRUE(values.empty()) << text;
    }
    // Empty text is no damage: Parse succeeds and gives no values.
    std::vector<RegistryStore::Value> values;
    EXPECT_TRUE(RegistryStore::Parse("", &values));
    EXPECT_TRUE(values.empty());
}

TEST(Registry, ValuesRoundTripThroughTheFileStore) {
    HKEY key = CreateKey("SOFTWARE\\TestCo\\RoundTrip");
    ASSERT_NE(key, nullptr);
    DWORD volume = 57;
    ASSERT_EQ(RegSetValueExA(key, "MusicVolume", 0, REG_DWORD, reinterpret_cast<BYTE*>(&volume), 4),
              ERROR_SUCCESS);
    const char text[] = "hello";
    // sizeof counts the terminating zero, so six bytes are stored for "hello"; the sizes checked
    // below are therefore 6.
    ASSERT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)),
              ERROR_SUCCESS);
    // The file is looked at only after this close, since the values are written when the last
    // handle goes.
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The key lives in the settings folder without the "SOFTWARE" level; names ignore case.
    std::string folder = TestHome() + "/config/TestCo/RoundTrip";
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"settings.reg"});
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\testco\\roundtrip", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0, read = 0, size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "musicvolume", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(read, 57u);
    EXPECT_EQ(size, 4u);

    // With no buffer the query succeeds and reports just the size needed.
    size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof(text));
    // Three bytes cannot hold the six stored, so the query fails, but it still sets size to 6 so
    // that the caller can retry with a larger buffer.
    char small[3];
    size = sizeof(small);
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof(text));
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

// A ".." level or a slash inside a name would turn into a path outside the key's own folder, so
// creating such a key must fail and must leave the handle null.
TEST(Registry, KeysCannotLeaveTheSettingsFolder) {
    HKEY key = nullptr;
    EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\..\\..\\escape", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_NE(
        RegCreateKeyExA(HKEY_CURRENT_USER, "a/b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(key, nullptr);
    // Opening, unlike creating, does not make an absent key.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\NoSuchCompany", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // A made-up handle has to be recognised and refused with an error code.
    EXPECT_EQ(RegSetValueExA(reinterpret_cast<HKEY>(0x1234), "x", 0, REG_DWORD, nullptr, 0),
              ERROR_INVALID_HANDLE);
}

TEST(Registry, DamagedFileReadsEmptyAndIsWrittenWholeAgain) {
    std::string file = TestHome() + "/config/TestCo/Damaged/settings.reg";
    // The last line breaks off before its number and line feed, so the complete line for "Kept" is
    // lost with it.
    ASSERT_TRUE(WriteTestFile(file, "BWREG 1\ndword Kept 5\ndword Cut"));
    HKEY key = nullptr;
    // Capturing starts before the key is opened, so that the report is caught whether it comes at
    // the opening or at the first query.
    testing::internal::CaptureStderr();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\TestCo\\Damaged", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
    value = 7;
    EXPECT_EQ(RegSetValueExA(key, "New", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    // The save writes what the key holds in memory, here only "New"; the damaged lines are not
    // carried over.
    EXPECT_EQ(ReadTestFile(file), "BWREG 1\ndword New 7\n");
    EXPECT_EQ(FilesIn(TestHome() + "/config/TestCo/Damaged").size(), 1u); // no temporary left behind
}

namespace {

// Returns 0xFFFFFFFF when the query fails, so a stored value of that size would look like a
// failure; the tests here use small numbers.
DWORD ReadDword(HKEY key, const char* name) {
    DWORD value = 0, size = 4;
    return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
                   ERROR_SUCCESS
               ? value
               : 0xFFFFFFFFu;
}

void SetDword(HKEY key, const char* name, DWORD value) {
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
}

// The report hook is a lambda that captures nothing, so it collects its texts in this global.
std::vector<std::string> gHookReports;

} // namespace

// While a handle of a key is open, values written through any handle of it are seen at
// once but written to the file only when the last handle closes: one write for the batch.
TEST(Registry, ChangesAreWrittenOnceWhenTheLastHandleCloses) {
    const std::string file = TestHome() + "/config/TestCo/Batch/settings.reg";
    HKEY held = CreateKey("SOFTWARE\\TestCo\\Batch");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(ReadTestFile(file), ""); // not even made yet
    // The handle in held keeps the key open, so none of the twelve closes in this loop is the last
    // one and the file stays unwritten.
    for (DWORD i = 0; i < 12; ++i) {
        HKEY key = CreateKey("SOFTWARE\\TestCo\\Batch");
        SetDword(key, ("V" + std::to_string(i)).c_str(), i);
        RegCloseKey(key);
    }
    EXPECT_EQ(ReadDword(held, "V11"), 11u);
    EXPECT_EQ(ReadTestFile(file), "");
    // A deletion waits for the last close like a write does: twelve values less V0 leave the 11
    // found in the file.
    RegDeleteValueA(held, "V0");
    RegCloseKey(held);
    std::vector<RegistryStore::Value> values;
    ASSERT_TRUE(RegistryStore::Load(file, &values));
    EXPECT_EQ(values.size(), 11u);

    // Alone, a write is saved at its close, and the next opening reads it from the file.
    HKEY key = CreateKey("SOFTWARE\\TestCo\\Batch");
    SetDword(key, "V1", 100);
    RegCloseKey(key);
    ASSERT_TRUE(RegistryStore::Load(file, &values));
    // The first byte is the lowest one, and 100 fits in it.
    EXPECT_EQ(RegistryStore::Find(values, "V1")->mData[0], 100);
    ASSERT_TRUE(WriteTestFile(file, "BWREG 1\ndword V1 5\n")); // another process wrote
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\TestCo\\Batch", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(ReadDword(key, "V1"), 5u);
    RegCloseKey(key);
    EXPECT_EQ(ReadTestFile(file), "BWREG 1\ndword V1 5\n"); // nothing changed, nothing written

    // A value set to what it holds changes nothing either: the file is not replaced.
    struct stat before {};
    // A save that put a new file in place of the old one would show as another inode number.
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    key = CreateKey("SOFTWARE\\TestCo\\Batch");
    SetDword(key, "V1", 5);
    RegCloseKey(key);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The counterpart: a value that really differs must still be written.
    key = CreateKey("SOFTWARE\\TestCo\\Batch");
    SetDword(key, "V1", 6);
    RegCloseKey(key);
    EXPECT_EQ(ReadTestFile(file), "BWREG 1\ndword V1 6\n");
}

// Temporary files of a process killed while saving go at the next start; those of a process
// that still runs (another copy saving now) stay.
TEST(Registry, TemporariesLeftByAKilledProcessAreRemoved) {
    const std::string folder = TestHome() + "/config/TestCo/Killed";
    // The child ends at once and is waited for, which leaves a process number that no longer runs.
    // Without waitpid it would remain a zombie, and its number would still count as existing.
    pid_t dead = fork();
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string base = folder + "/settings.reg.tmp.";
    ASSERT_TRUE(WriteTestFile(folder + "/settings.reg", "BWREG 1\ndword A 1\n"));
    ASSERT_TRUE(WriteTestFile(base + std::to_string(dead), "BWREG 1\ndword A"));
    // A temporary with this process's own number is expected to go too, although the process runs.
    ASSERT_TRUE(WriteTestFile(base + std::to_string(getpid()), "BWREG 1\n"));
    // The parent stands in for another copy that is still running, so its temporary has to stay.
    ASSERT_TRUE(WriteTestFile(base + std::to_string(getppid()), "BWREG 1\n"));
    // What follows the prefix is not a process number, so the file is left alone.
    ASSERT_TRUE(WriteTestFile(folder + "/settings.reg.tmp.x1", "not ours"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\TestCo\\Killed", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(ReadDword(key, "A"), 1u);
    RegCloseKey(key);
    std::vector<std::string> files = FilesIn(folder);
    std::sort(files.begin(), files.end());
    std::vector<std::string> kept = {"settings.reg", "settings.reg.tmp." + std::to_string(getppid()),
                                     "settings.reg.tmp.x1"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(files, kept);
}

// A settings folder that cannot be written (here a file stands where it would be) is said
// once, on standard error and to a hook set later (the debug log's); the program goes on.
TEST(Registry, AnUnwritableSettingsFolderIsSaidOnce) {
    const std::string config = TestHome() + "/config-is-a-file";
    ASSERT_TRUE(WriteTestFile(config, "x"));
    // Copied into a string because setenv may invalidate the pointer getenv returned. The variable
    // has to be set before the test starts.
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    testing::internal::CaptureStderr();
    // Three closes each have changes that cannot be saved. Comparing the whole captured text below
    // shows that just one message came, while the value stays readable through the open handle.
    for (int i = 0; i < 3; ++i) {
        HKEY key = CreateKey("SOFTWARE\\TestCo\\Nowhere");
        ASSERT_NE(key, nullptr);
        SetDword(key, "InProgress", 1);
        EXPECT_EQ(ReadDword(key, "InProgress"), 1u);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    EXPECT_EQ(said, "Settings cannot be saved in " + config +
                        "/TestCo/Nowhere (Not a directory); the game goes on without saving them.\n");
    // Nothing fails between setting the hook and removing it, so the report has to be handed over
    // during the SetReportHook call itself.
    RegistryStore::SetReportHook([](const std::string& text) { gHookReports.push_back(text); });
    RegistryStore::SetReportHook(nullptr);
    ASSERT_FALSE(gHookReports.empty());
    // The last report is compared because earlier tests in the same process may have left others.
    // The hook's text lacks the line feed that standard error gets.
    EXPECT_EQ(gHookReports.back() + "\n", said);
}
