/*
 * Builds packs in memory, writes them to a folder made for the test, adds them to an interface and
 * reads them back. Opening by name depends on the interface published at that moment, so the
 * lifetime of each PakInterface decides where a name is looked up. A handle shows its source:
 * mEntry is set for a packed file and null for a loose one. Damaged packs, the fallback to loose
 * files and wildcard searches have their own tests.
 */
#include "base/PakInterface.h"

#include "base/PakFormat.h"
#include "tests/support/TestEnv.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace {

// Stamped on the packed files, so that the search test can recognise it in the find data.
const FILETIME kTime{0x11223344u, 0x01D00000u};

std::string MakePack(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string bytes, error;
    EXPECT_TRUE(BuildPak(files, kTime, bytes, error)) << error;
    return bytes;
}

std::string WritePack(const std::string& folder, const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& files) {
    std::string path = folder + "/" + name;
    EXPECT_TRUE(WriteTestFile(path, MakePack(files)));
    return path;
}

// Reads from the handle's current position and leaves it at the end. With an element size of 1 the
// result of Read is a byte count, and 0 ends the loop.
std::string ReadAll(PakFileHandle* handle) {
    std::string out;
    char buffer[7];
    int n;
    while ((n = PakFile::Read(buffer, 1, sizeof buffer, handle)) > 0)
        out.append(buffer, n);
    return out;
}

// Runs a test inside a folder, so relative names resolve there.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& folder) {
        char buffer[PATH_MAX];
        // The old folder is kept for the destructor, with the root standing in if it cannot be
        // determined.
        mOld = getcwd(buffer, sizeof buffer) ? buffer : "/";
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    // The working folder belongs to the whole process, so it has to be put back before another
    // test runs.
    ~ScopedChdir() { EXPECT_EQ(chdir(mOld.c_str()), 0); }

private:
    std::string mOld;
};

} // namespace

// Keys are upper case with single backslashes, and ".." removes the folder before it:
// images\..\Sounds//hit.ogg becomes SOUNDS\HIT.OGG. The current folder is cut off only at a
// separator, so /home/u/gamex does not count as lying in /home/u/game. A ".." at the very start
// stays.
TEST(NormalizePakPath, Table) {
    struct Case {
        const char* name;
        const char* currentDir;
        const char* expected;
    } cases[] = {
        {"images\\..\\Sounds//hit.ogg", "/work", "SOUNDS\\HIT.OGG"},
        {"C:\\game\\sounds\\hit.ogg", "C:\\game", "SOUNDS\\HIT.OGG"},
        {"c:/GAME/sounds/hit.ogg", "C:\\game", "SOUNDS\\HIT.OGG"},
        {"a\\b\\..\\c", "/work", "A\\C"},
        {"\\x\\..\\y", "/work", "\\Y"},
        {"/home/u/game/images/a.png", "/home/u/game", "IMAGES\\A.PNG"},
        {"/home/u/game/images/a.png", "/home/u/game/", "IMAGES\\A.PNG"},
        {"/home/u/gamex/a.png", "/home/u/game", "\\HOME\\U\\GAMEX\\A.PNG"},
        {"D:\\other\\a.png", "C:\\game", "D:\\OTHER\\A.PNG"},
        {"game/x", "/work", "GAME\\X"}, // relative names keep everything
        {"..\\a", "/work", "..\\A"},
        {".\\a", "/work", ".\\A"},
        {"a\\..\\..\\b", "/work", "B"},
        {"a\\..b\\c", "/work", "A\\..B\\C"},
        {"a\\b\\..", "/work", "A\\"},
        {"a/\\/b", "/work", "A\\B"},
        {"", "/work", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizePakPath(c.name, c.currentDir), c.expected) << c.name << " in " << c.currentDir;
    }
    // Well beyond the 260 characters of a classic Windows path, the name still comes through
    // whole.
    EXPECT_EQ(NormalizePakPath(std::string(400, 'a')), std::string(400, 'A'));
}

class PakTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the running test keeps the packs of different tests apart.
        mFolder = MakeTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::string mFolder;
};

TEST_F(PakTest, PublishesTheFirstInterfaceUntilItIsDestroyed) {
    // Holds only if the tests run before this one have destroyed their interfaces.
    EXPECT_EQ(PakFile::GetInterface(), nullptr);
    {
        PakInterface first;
        EXPECT_EQ(PakFile::GetInterface(), &first);
        {
            PakInterface second;
            EXPECT_EQ(PakFile::GetInterface(), &first);
            // The two ways to reach an interface differ here: gPakInterface follows the newest
            // object, while the published one stays the first.
            EXPECT_EQ(gPakInterface, &second);
        }
        EXPECT_EQ(PakFile::GetInterface(), &first);
    }
    EXPECT_EQ(PakFile::GetInterface(), nullptr);
    EXPECT_EQ(gPakInterface, nullptr);
}

TEST_F(PakTest, EntryOperations) {
    // The byte at position p is the digit p % 10, so what is read shows where it was read.
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += static_cast<char>('0' + i % 10);
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(WritePack(mFolder, "main.pak",
                                         {{"data\\Hundred.bin", hundred},
                                          {"text\\lines.txt", std::string("ab\r\nc")},
                                          {"odd.bin", std::string("xyz")},
                                          {"empty", ""}})));

    // Lookups ignore letter case and fold separators.
    PakFileHandle* h = PakFile::Open("DATA/hundred.BIN");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->mEntry, nullptr);
    // The rows run in order on one handle, so the SEEK_CUR rows build on the row before: 30 + 5 =
    // 35, then 35 - 50 stops at 0. Targets outside the file are held to 0..100 and the call still
    // returns 0, even when adding LONG_MAX.
    struct Seek {
        long offset;
        int origin;
        int expected;
    } seeks[] = {{-5, SEEK_SET, 0}, {10, SEEK_END, 100}, {-10, SEEK_END, 90},       {30, SEEK_SET, 30},
                 {5, SEEK_CUR, 35}, {-50, SEEK_CUR, 0},  {LONG_MAX, SEEK_CUR, 100}, {LONG_MIN, SEEK_END, 0}};
    for (const Seek& s : seeks) {
        EXPECT_EQ(PakFile::Seek(h, s.offset, s.origin), 0);
        EXPECT_EQ(PakFile::Tell(h), s.expected) << s.offset << " from " << s.origin;
    }
    PakFile::Seek(h, 95, SEEK_SET);
    char buffer[16] = {};
    // Eight bytes are asked for and five copied. The result counts whole elements, 5 / 2 = 2, yet
    // the odd byte is consumed too, which leaves the handle at the end.
    EXPECT_EQ(PakFile::Read(buffer, 2, 4, h), 2); // 5 bytes left: two whole elements
    EXPECT_EQ(std::string(buffer, 5), "56789");
    EXPECT_TRUE(PakFile::Eof(h));
    EXPECT_EQ(PakFile::Read(buffer, 1, 4, h), 0);
    EXPECT_EQ(PakFile::GetC(h), EOF);
    PakFile::Seek(h, 0, SEEK_SET);
    // A zero element size or a negative count reads nothing and does not move the position.
    EXPECT_EQ(PakFile::Read(buffer, 0, 4, h), 0);
    EXPECT_EQ(PakFile::Read(buffer, 4, -1, h), 0);
    EXPECT_EQ(PakFile::Tell(h), 0);
    EXPECT_EQ(PakFile::Close(h), 0);

    h = PakFile::Open("odd.bin");
    EXPECT_EQ(PakFile::Read(buffer, 4, 1, h), 0); // three bytes read, no whole element
    EXPECT_EQ(PakFile::Tell(h), 3);
    EXPECT_EQ(PakFile::UnGetC(EOF, h), EOF); // pushing back EOF leaves the end alone
    EXPECT_EQ(PakFile::GetC(h), EOF);
    EXPECT_EQ(PakFile::UnGetC('q', h), 'q'); // steps back; the byte is the file's own
    EXPECT_EQ(PakFile::GetC(h), 'z');
    PakFile::Close(h);

    h = PakFile::OpenText("text\\lines.txt");
    EXPECT_EQ(PakFile::GetC(h), 'a');
    EXPECT_EQ(PakFile::GetC(h), 'b');
    EXPECT_EQ(PakFile::GetC(h), '\n'); // the carriage return is skipped
    PakFile::Seek(h, 0, SEEK_SET);
    char line[16];
    ASSERT_NE(PakFile::GetS(line, sizeof line, h), nullptr);
    EXPECT_STREQ(line, "ab\n");
    // The last line has no line feed and is still returned; only the call after it gives null.
    ASSERT_NE(PakFile::GetS(line, sizeof line, h), nullptr);
    EXPECT_STREQ(line, "c");
    EXPECT_EQ(PakFile::GetS(line, sizeof line, h), nullptr);
    PakFile::Seek(h, 0, SEEK_SET);
    ASSERT_NE(PakFile::GetS(line, 2, h), nullptr); // length - 1 bytes at most
    EXPECT_STREQ(line, "a");
    PakFile::Close(h);

    h = PakFile::Open("EMPTY");
    // An empty entry opens as a real handle that is already at its end, unlike a missing one,
    // which gives null.
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(PakFile::Eof(h));
    EXPECT_EQ(PakFile::GetS(line, sizeof line, h), nullptr);
    PakFile::Close(h);

    EXPECT_EQ(PakFile::Open("missing.bin"), nullptr);
}

TEST_F(PakTest, LaterEntriesWinAndWritesGoToLooseFiles) {
    PakInterface pak;
    // Both spellings of a.txt make the same key, so the second replaces the first, stored name
    // included. The same holds across packs: b comes from the pack added last.
    ASSERT_TRUE(pak.AddPakFile(
        WritePack(mFolder, "one.pak", {{"a.txt", "first"}, {"A.TXT", "second"}, {"b", "b1"}})));
    ASSERT_TRUE(pak.AddPakFile(WritePack(mFolder, "two.pak", {{"B", "b2"}})));
    PakFileHandle* h = PakFile::Open("a.txt");
    EXPECT_EQ(ReadAll(h), "second");
    EXPECT_EQ(h->mEntry->mName, "A.TXT");
    PakFile::Close(h);
    h = PakFile::Open("b");
    EXPECT_EQ(ReadAll(h), "b2");
    PakFile::Close(h);

    // Loose names are relative, so without this the write modes below would create a.txt in the
    // folder the test program was started from.
    ScopedChdir in(mFolder);
    // The order matters: "r+" needs an existing file, which the modes before it have created.
    for (const char* mode : {"wb", "w", "ab", "r+"}) {
        PakFileHandle* w = pak.FOpen("a.txt", mode);
        ASSERT_NE(w, nullptr) << mode;
        EXPECT_EQ(w->mEntry, nullptr) << mode;
        EXPECT_NE(w->mFile, nullptr);
        pak.FClose(w);
    }
    EXPECT_EQ(ReadTestFile(mFolder + "/a.txt"), "");
    // The mode's letter case is ignored. A loose a.txt exists by now, and the pack still comes
    // first for reading.
    h = pak.FOpen("a.txt", "RB");
    EXPECT_NE(h->mEntry, nullptr); // reading still comes from the pack
    pak.FClose(h);
}

TEST_F(PakTest, DamagedPacksAddNoEntries) {
    const std::string good = MakePack({{"x.txt", "hello"}, {"y.txt", "world!"}});
    // Eight header bytes, then for each entry two single bytes, a five-letter name and twelve
    // bytes that begin with its size, then one closing byte: 8 + 19 * 2 + 1 = 47. The data adds 5
    // + 6 = 11 bytes.
    const size_t directoryEnd = 8 + (1 + 1 + 5 + 12) * 2 + 1;
    ASSERT_EQ(good.size(), directoryEnd + 11);
    // Returns a copy of the good pack with one 32-bit field replaced, lowest byte first. Each byte
    // is scrambled as the rest of the file is, so the reader sees the intended value.
    auto withU32 = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(((value >> (8 * i)) & 0xFF) ^ kPakScrambleByte);
        return bytes;
    };
    // The size fields of the two entries, at offsets 15 and 34. Writing 7 into the second claims
    // one byte more than the six of "world!".
    const size_t firstSize = 8 + 2 + 5;
    const size_t secondSize = firstSize + 12 + 2 + 5;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"bad magic", withU32(0, 0xBAC04AC1u)},
        {"bad version", withU32(4, 1)},
        {"header only", good.substr(0, 8)},
        {"directory cut inside an entry", good.substr(0, 20)},
        {"directory without its end", good.substr(0, directoryEnd - 1)},
        {"data cut short", good.substr(0, good.size() - 1)},
        {"entry past the end", withU32(secondSize, 7)},
        {"offsets overflow",
         [&] {
             // Each size still fits an int, but their sum, 0xFFFFFFFE, does not, so an end
             // computed in signed 32 bits would wrap.
             std::string bytes = withU32(firstSize, 0x7FFFFFFFu);
             // These bytes are already scrambled and are copied as they are.
             for (int i = 0; i < 4; ++i)
                 bytes[secondSize + i] = bytes[firstSize + i];
             return bytes;
         }()},
        {"entry larger than an int", withU32(firstSize, 0x80000000u)},
    };
    int n = 0;
    for (const Case& c : cases) {
        PakInterface pak;
        // A good pack goes in first, to show that a refused one leaves the earlier entries alone.
        ASSERT_TRUE(pak.AddPakFile(WritePack(mFolder, "good.pak", {{"kept.txt", "kept"}})));
        const std::string path = mFolder + "/bad" + std::to_string(n++) + ".pak";
        ASSERT_TRUE(WriteTestFile(path, c.bytes));
        EXPECT_FALSE(pak.AddPakFile(path)) << c.what;
        std::set<std::string> keys;
        for (const auto& [key, entry] : pak.GetEntries()) {
            if (entry.mStartPos != 0) keys.insert(key); // the packs' own bootstrap entries start at 0
        }
        EXPECT_EQ(keys, std::set<std::string>{"KEPT.TXT"}) << c.what;
        // Neither the refused pack nor a loose file may supply the name.
        EXPECT_EQ(PakFile::Open("x.txt"), nullptr) << c.what;
    }
    PakInterface pak;
    EXPECT_FALSE(pak.AddPakFile(mFolder + "/no-such.pak"));
    // A folder is refused as a pack, like a missing file.
    EXPECT_FALSE(pak.AddPakFile(mFolder));
}

TEST_F(PakTest, LooseFallbackResolvesCaseAndSeparators) {
    ASSERT_TRUE(WriteTestFile(mFolder + "/Images/Sub/Hero.PNG", "png"));
    ScopedChdir in(mFolder);
    for (bool withPak : {false, true}) {
        // The loose lookup has to work with no interface at all as well as with one that holds no
        // matching entry. The object is deleted at the end of each round, which withdraws it
        // again.
        PakInterface* pak = withPak ? new PakInterface : nullptr;
        // Only the first spelling matches the disk exactly; on a case-sensitive file system the
        // others need a search of each folder.
        for (const char* name : {"Images/Sub/Hero.PNG", "images\\sub\\hero.png", "IMAGES//SUB\\HERO.png"}) {
            PakFileHandle* h = PakFile::Open(name);
            ASSERT_NE(h, nullptr) << name;
            EXPECT_EQ(h->mEntry, nullptr);
            EXPECT_EQ(ReadAll(h), "png");
            PakFile::Seek(h, 0, SEEK_END);
            EXPECT_EQ(PakFile::Tell(h), 3);
            PakFile::Close(h);
        }
        EXPECT_EQ(PakFile::Open("images\\sub"), nullptr); // folders never open
        EXPECT_EQ(PakFile::Open("images\\nothere.png"), nullptr);
        delete pak;
    }
}

TEST_F(PakTest, FindWalksPackThenFolder) {
    ASSERT_TRUE(WriteTestFile(mFolder + "/loose/One.txt", "1"));
    ASSERT_TRUE(WriteTestFile(mFolder + "/loose/two.TXT", "22"));
    ASSERT_TRUE(WriteTestFile(mFolder + "/loose/three.dat", "333"));
    PakInterface pak;
    ScopedChdir in(mFolder);
    // Of these four only two match the first search: notes.txt has another ending and a.ogg lies
    // in another folder.
    ASSERT_TRUE(pak.AddPakFile(WritePack(mFolder, "p.pak",
                                         {{"sounds\\hit.ogg", "1234"},
                                          {"sounds\\Miss.ogg", "1"},
                                          {"sounds\\notes.txt", "x"},
                                          {"images\\a.ogg", "y"}})));
    WIN32_FIND_DATAA data;
    std::vector<std::string> names;
    HANDLE h = pak.FindFirstFile("Sounds/*.ogg", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // FindFirstFile has already filled data with the first match, so the body runs before
    // FindNextFile is asked.
    do {
        names.push_back(data.cFileName);
        if (names.back() == "hit.ogg") {
            EXPECT_EQ(data.nFileSizeLow, 4u);
            EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, kTime.dwLowDateTime);
            EXPECT_EQ(data.dwFileAttributes, 0u);
        }
    } while (pak.FindNextFile(h, &data));
    EXPECT_TRUE(pak.FindClose(h));
    // Names come back as they were spelled when packed, not as the upper-case keys.
    EXPECT_EQ(names, (std::vector<std::string>{"hit.ogg", "Miss.ogg"}));

    // No pack match: the folder is searched, ignoring letter case.
    names.clear();
    h = pak.FindFirstFile("LOOSE\\*.txt", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        names.push_back(data.cFileName);
    } while (pak.FindNextFile(h, &data));
    pak.FindClose(h);
    EXPECT_EQ(names, (std::vector<std::string>{"One.txt", "two.TXT"}));

    // A missing folder and a folder without a match give the same result.
    EXPECT_EQ(pak.FindFirstFile("nothing\\*.x", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(pak.FindFirstFile("loose\\*.zip", &data), INVALID_HANDLE_VALUE);
    // Without '*' no pack entry matches; the folder still may.
    EXPECT_EQ(pak.FindFirstFile("sounds\\hit.ogg", &data), INVALID_HANDLE_VALUE);
    // A plain name works as a pattern with one match, and the result carries the spelling found on
    // disk.
    h = pak.FindFirstFile("loose\\THREE.DAT", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "three.dat");
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_FALSE(pak.FindNextFile(h, &data));
    pak.FindClose(h);
}
