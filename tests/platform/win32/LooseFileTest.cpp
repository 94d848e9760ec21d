/*
 * Checks that paths written the Windows way, with backslashes and any letter case, reach the right
 * files, and that searches and file times follow Win32 conventions. The two path tests build a
 * small tree in a test folder and compare names with what is on disk. They need a file system that
 * tells letter case apart, because Hero.png and hero.PNG must exist side by side.
 */
#include "platform/win32/LooseFile.h"

#include "platform/win32/FileFind.h"
#include "tests/support/TestEnv.h"

#include <climits>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

TEST(LooseFile, ResolvesSeparatorsAndLetterCase) {
    const std::string root = MakeTestFolder("LooseResolve");
    ASSERT_TRUE(WriteTestFile(root + "/Data/Images/Hero.png", "h"));
    ASSERT_TRUE(WriteTestFile(root + "/Data/Images/hero.PNG", "h2"));
    ASSERT_TRUE(WriteTestFile(root + "/Data/sounds/HIT.ogg", "s"));
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"/Data/Images/Hero.png", "/Data/Images/Hero.png"},    // exact
        {"\\Data\\Images\\hero.PNG", "/Data/Images/hero.PNG"}, // exact once the separators are turned
        {"/data/images/HERO.png", "/Data/Images/Hero.png"},    // no exact name: first match in byte order
        {"/DATA\\Sounds/hit.OGG", "/Data/sounds/HIT.ogg"},
        {"//data//sounds//hit.ogg", "/Data/sounds/HIT.ogg"},
        {"/data/sounds/New.ogg", "/Data/sounds/New.ogg"},   // a file to be created keeps its case
        {"/data/Music/Theme.ogg", "/Data/Music/Theme.ogg"}, // below a missing folder nothing changes
        {"/data/./sounds/../Images/hero.png", "/Data/./sounds/../Images/Hero.png"},
        {"/data/sounds/", "/Data/sounds/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LooseFile::Resolve(root + c.name), root + c.expected) << c.name;
    }

    // The working directory belongs to the whole process, so it is saved here and restored at the
    // end.
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    EXPECT_EQ(LooseFile::Resolve("data\\SOUNDS\\hit.ogg"), "Data/sounds/HIT.ogg");
    // The file does not exist yet: the folder names are matched to those on disk, and the new name
    // is used as given.
    FILE* f = LooseFile::Open("DATA\\SOUNDS\\saved.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("saved", f);
    std::fclose(f);
    EXPECT_EQ(ReadTestFile(root + "/Data/sounds/saved.txt"), "saved");
    // The name matches the folder Data. On Linux, fopen can open a folder for reading, so Open has
    // to refuse it.
    EXPECT_EQ(LooseFile::Open("data", "rb"), nullptr);
    EXPECT_EQ(LooseFile::Open("", "rb"), nullptr);
    ASSERT_EQ(chdir(old), 0);
}

TEST(FileFind, MatchesWildcardsIgnoringCase) {
    const std::string root = MakeTestFolder("FileFind");
    for (const char* name : {"a.txt", "B.TXT", "c.dat", "noext", "ab.txt.bak"}) {
        ASSERT_TRUE(WriteTestFile(root + "/Dir/" + name, "12345"));
    }
    ASSERT_TRUE(WriteTestFile(root + "/Dir/Sub/x", ""));
    auto find = [&](const std::string& pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA((root + pattern).c_str(), &data);
        // No match and a missing folder both give this value, and there is then no handle to
        // close.
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            names.push_back(data.cFileName);
        } while (FindNextFileA(h, &data));
        EXPECT_TRUE(FindClose(h));
        return names;
    };
    typedef std::vector<std::string> Names;
    // Results come in byte order, capitals first. ab.txt.bak is left out because the pattern must
    // match the whole name.
    EXPECT_EQ(find("/dir/*.txt"), (Names{"B.TXT", "a.txt"}));
    // As on Windows, *.* also matches names without a dot, such as Sub and noext.
    EXPECT_EQ(find("\\DIR\\*.*"), (Names{"B.TXT", "Sub", "a.txt", "ab.txt.bak", "c.dat", "noext"}));
    EXPECT_EQ(find("/dir/?.*"), (Names{"B.TXT", "a.txt", "c.dat"}));
    EXPECT_EQ(find("/dir/*o*"), (Names{"noext"}));
    EXPECT_EQ(find("/dir/*.zip"), Names{});
    EXPECT_EQ(find("/nowhere/*"), Names{});

    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((root + "/dir/s*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(h);
    h = FindFirstFileA((root + "/dir/c.dat").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, 0u);
    FindClose(h);
}

TEST(FileFind, FileTimeRoundTrip) {
    FILETIME t = UnixTimeToFileTime(0, 0);
    // FILETIME counts steps of 100 ns from 1601; 1970 is 11644473600 seconds later, times 10^7.
    EXPECT_EQ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime, 116444736000000000ULL);
    // The fraction just short of a second must be dropped, not rounded up.
    EXPECT_EQ(FileTimeToUnixTime(UnixTimeToFileTime(1700000000, 999999999)), 1700000000);
}
