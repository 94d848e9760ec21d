/*
 * Runs the built pak tool as a separate process and checks what it creates, lists, extracts and
 * refuses. Test folders are written to disk and packed, and the result is read back two ways:
 * through the tool's own list and extract, and through PakInterface and PakFile in the test's
 * process. Damaged packs are cut from a good one, and packs with odd names come straight from
 * BuildPak. The last test runs no tool: it reads the game's built main.pak and parses its XML
 * files.
 */
#include "base/PakFormat.h"
#include "base/PakInterface.h"
#include "base/XMLParser.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace {

RunResult RunPak(const std::vector<std::string>& args) {
    return RunTool(std::string(BW_TOOLS_DIR) + "/pak", args);
}

// Keys are paths relative to root with forward slashes, so the map compares directly with one
// written by hand. Folders add no key, so an empty one goes unnoticed.
std::map<std::string, std::string> ReadTree(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(root).generic_string()] =
                ReadTestFile(entry.path().string());
        }
    }
    return files;
}

// Takes no pack: PakFile::Open has to find the name in a pack that the caller's PakInterface has
// added and still holds.
std::string ReadEntry(const std::string& name) {
    PakFileHandle* h = PakFile::Open(name);
    // A marker rather than an empty string, since an empty entry such as empty.dat also reads as
    // "".
    if (!h) return "<missing>";
    std::string data;
    // Smaller than the largest test entry on purpose or not, it makes the 256-byte picture take
    // four full reads before the one that ends the loop.
    char buffer[64];
    int n;
    while ((n = PakFile::Read(buffer, 1, sizeof buffer, h)) > 0)
        data.append(buffer, n);
    PakFile::Close(h);
    return data;
}

} // namespace

TEST(PakTool, RoundTripKeepsNamesCaseAndData) {
    const std::string root = MakeTestFolder("PakRoundTrip");
    const std::string src = root + "/src";
    std::string binary;
    // Every byte value once, so a zero byte that ends a string early or a translated line ending
    // would show.
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    // Readme.txt and readme.txt differ only in case, so the source folder must be on a
    // case-sensitive file system.
    const std::map<std::string, std::string> files = {
        {"properties/config.xml", "<config/>\r\n"},
        {"Images/Menu/Title.PNG", binary},
        {"Readme.txt", "upper"},
        {"readme.txt", "lower"},
        {"empty.dat", ""},
    };
    for (const auto& [name, data] : files)
        ASSERT_TRUE(WriteTestFile(src + "/" + name, data));
    const std::string pack = root + "/out/game.pak";
    std::filesystem::create_directories(root + "/out");

    RunResult created = RunPak({"create", pack, src});
    EXPECT_EQ(created.status, 0) << created.err;
    // The clash of names is only a warning: the status stays 0 and both files are packed.
    EXPECT_NE(created.err.find("'readme.txt' hides 'Readme.txt'"), std::string::npos) << created.err;

    RunResult listed = RunPak({"list", pack});
    EXPECT_EQ(listed.status, 0);
    // Entries come in byte order, capitals before small letters, each with its size: "<config/>"
    // and the two line-end bytes make 11.
    EXPECT_EQ(listed.out, "Images\\Menu\\Title.PNG\t256\nReadme.txt\t5\nempty.dat\t0\n"
                          "properties\\config.xml\t11\nreadme.txt\t5\n");

    {
        PakInterface pak;
        ASSERT_TRUE(pak.AddPakFile(pack));
        EXPECT_EQ(ReadEntry("images\\menu\\title.png"), binary);
        EXPECT_EQ(ReadEntry("Properties/Config.xml"), "<config/>\r\n");
        EXPECT_EQ(ReadEntry("README.TXT"), "lower"); // the later of the two names wins
        EXPECT_EQ(ReadEntry("empty.dat"), "");
    }

    const std::string back = root + "/back";
    RunResult extracted = RunPak({"extract", pack, back});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    // Equal maps rule out lost files, extra files, changed case and changed bytes at once.
    EXPECT_EQ(ReadTree(back), files);
    // Drops what a pack cannot keep: 2 s and 199 ns gives 20000001, the same as 2 s and 100 ns.
    auto ticks = [](const std::string& path) { // packs keep times in 100 ns steps
        struct stat st;
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        return static_cast<int64_t>(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
    };
    EXPECT_EQ(ticks(back + "/Readme.txt"), ticks(src + "/Readme.txt"));

    // Re-packing over an existing pack, with the pack inside the packed folder.
    RunResult again = RunPak({"create", src + "/self.pak", src});
    EXPECT_EQ(again.status, 0) << again.err;
    again = RunPak({"create", src + "/self.pak", src});
    EXPECT_EQ(again.status, 0) << again.err;
    // The second run found self.pak already in the folder, so an unchanged listing shows that the
    // pack leaves itself out.
    EXPECT_EQ(RunPak({"list", src + "/self.pak"}).out, listed.out);
}

TEST(PakTool, FailsClearlyOnBadInput) {
    const std::string root = MakeTestFolder("PakFailures");
    ASSERT_TRUE(WriteTestFile(root + "/src/a.txt", "abc"));
    const std::string good = root + "/good.pak";
    ASSERT_EQ(RunPak({"create", good, root + "/src"}).status, 0);
    const std::string bytes = ReadTestFile(good);
    // One byte short, the directory still reads, but the data of a.txt no longer fits.
    ASSERT_TRUE(WriteTestFile(root + "/cut.pak", bytes.substr(0, bytes.size() - 1)));
    ASSERT_TRUE(WriteTestFile(root + "/dir.pak", bytes.substr(0, 12)));
    ASSERT_TRUE(WriteTestFile(root + "/junk.pak", "not a pack at all"));

    // Status 2 is for a wrong command line, 1 for a command that failed; message need only be part
    // of the error output.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{}, 2, "usage"},
        {{"pack", "x"}, 2, "usage"},
        {{"list"}, 2, "usage"},
        {{"create", root + "/x.pak", root + "/missing"}, 1, "not a folder"},
        {{"list", root + "/missing.pak"}, 1, "No such file"},
        {{"list", root + "/cut.pak"}, 1, "damaged pack: entry 'a.txt' runs past the end"},
        {{"list", root + "/dir.pak"}, 1, "damaged pack: directory runs past the end"},
        {{"extract", root + "/junk.pak", root + "/j"}, 1, "damaged pack: not a pack"},
    };
    for (const Case& c : cases) {
        RunResult run = RunPak(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(root + "/x.pak"));
    EXPECT_FALSE(std::filesystem::exists(root + "/j"));
}

TEST(PakTool, ExtractRefusesNamesThatLeaveTheFolder) {
    const std::string root = MakeTestFolder("PakEscape");
    for (const char* name : {"..\\outside.txt", "a\\..\\..\\outside.txt", "\\abs.txt", "/abs.txt",
                             "C:\\abs.txt", "a/../../outside.txt", "..", "."}) {
        std::string bytes, error;
        // The good entry comes first, so a tool that checked names while writing would leave
        // fine.txt behind.
        ASSERT_TRUE(BuildPak({{"fine.txt", "ok"}, {name, "evil"}}, FILETIME{}, bytes, error));
        ASSERT_TRUE(WriteTestFile(root + "/evil.pak", bytes));
        // Two levels deep, so "..\outside.txt" would land in inside, where the check below sees
        // it.
        RunResult run = RunPak({"extract", root + "/evil.pak", root + "/inside/target"});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.err.find("refusing entry"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(root + "/inside")) << name; // nothing written at all
    }
    std::string bytes, error;
    // Dots and empty parts that stay within the folder are dropped, not refused: the file lands at
    // a/b/c.txt.
    ASSERT_TRUE(BuildPak({{"a\\.\\b\\\\c.txt", "fine"}}, FILETIME{}, bytes, error));
    ASSERT_TRUE(WriteTestFile(root + "/odd.pak", bytes));
    EXPECT_EQ(RunPak({"extract", root + "/odd.pak", root + "/odd"}).status, 0);
    EXPECT_EQ(ReadTestFile(root + "/odd/a/b/c.txt"), "fine");
}

TEST(PakTool, BuildPacksTheContentFolder) {
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(std::string(BW_GAME_DIR) + "/main.pak"));
    EXPECT_EQ(ReadEntry("properties\\config.xml"),
              ReadTestFile(std::string(BW_SOURCE_DIR) + "/content/data/properties/config.xml"));
    // Every XML file of the content reads from the pack without an error.
    for (const auto& [key, entry] : pak.GetEntries()) {
        // The length test comes first because size() - 4 would wrap round on a shorter key and
        // make compare throw.
        if (key.size() < 4 || key.compare(key.size() - 4, 4, ".XML") != 0) continue;
        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(entry.mName)) << entry.mName;
        XMLElement element;
        int items = 0;
        while (parser.NextElement(&element))
            ++items;
        // NextElement ends the loop on an error as well as at the end of the file, so the cause is
        // asked for afterwards.
        EXPECT_FALSE(parser.HasFailed())
            << entry.mName << ": " << parser.GetErrorText() << " on line " << parser.GetCurrentLineNum();
        EXPECT_FALSE(parser.EndedInsideElement()) << entry.mName;
        EXPECT_GT(items, 0) << entry.mName;
    }
}
