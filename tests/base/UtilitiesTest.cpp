/*
 * Pins down the helpers for parsing, formatting, text, paths and folders, mostly through tables of
 * inputs and exact results. The edge rows matter most, since they fix what happens on empty,
 * malformed, oversized or mismatched input. The folder tests work on real files below folders from
 * MakeTestFolder and check the disk afterwards, including what must have been left alone.
 */
#include "base/Utilities.h"

#include "tests/support/TestEnv.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

TEST(UtilitiesTest, ParseIntegerTable) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Only empty text fails. Otherwise reading stops at the first character that does not fit and
    // keeps the value so far, so "12ab" gives 12 and "+5" gives 0. Values are kept modulo 2 to the
    // 32nd and read as signed: "0x123456789" loses its top digit, and "0xFFFFFFFF" becomes -1.
    const Case cases[] = {
        {"", false, 0},
        {"-", true, 0},
        {"42", true, 42},
        {"-42", true, -42},
        {"007", true, 7},
        {"0X10", true, 16},
        {"0x1F", true, 31},
        {"0xff", true, 255},
        {"0x", true, 0},
        {"0xg", true, 0},
        {"5x3", true, 5}, // 'x' only switches while nothing but 0 was read
        {"1x5", true, 1},
        {"00x5", true, 0},  // 'x' only at the second position
        {"-0x10", true, 0}, // ... which a sign pushes out of place
        {"12ab", true, 12},
        {"+5", true, 0},
        {" 5", true, 0},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"2147483648", true, INT_MIN}, // huge numbers wrap at 32 bits, never overflow
        {"4294967296", true, 0},
        {"99999999999999999999", true, 1661992959},
        {"0xFFFFFFFF", true, -1},
        {"0x123456789", true, 0x23456789},
    };
    for (const Case& c : cases) {
        // The odd starting value proves that the result is written even when parsing fails: the
        // empty text must turn 12345 into 0.
        int value = 12345;
        EXPECT_EQ(ParseInteger(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(UtilitiesTest, ParseDoubleTable) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Unlike ParseInteger, one unexpected character rejects the whole text and gives 0, even when
    // digits came before it, as in "1 " or "1.2.3". A lone "-" still succeeds with 0.
    const Case cases[] = {
        {"", false, 0.0},   {"1.5", true, 1.5},   {"-.5", true, -0.5}, {"12", true, 12.0},
        {"3.", true, 3.0},  {"0.25", true, 0.25}, {"-", true, 0.0},    {"1e3", false, 0.0},
        {"+1", false, 0.0}, {" 1", false, 0.0},   {"1 ", false, 0.0},  {"1.2.3", false, 0.0},
    };
    for (const Case& c : cases) {
        // Starts away from zero, so the failing rows show that the output is overwritten.
        double value = 99.0;
        EXPECT_EQ(ParseDouble(c.text, &value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(UtilitiesTest, FormatThousandsTable) {
    EXPECT_EQ(FormatThousands(0), "0");
    EXPECT_EQ(FormatThousands(999), "999");
    EXPECT_EQ(FormatThousands(1000), "1,000");
    // Six digits fill both groups exactly, the case where a comma could slip in before the first
    // digit.
    EXPECT_EQ(FormatThousands(100000), "100,000");
    EXPECT_EQ(FormatThousands(1234567), "1,234,567");
    EXPECT_EQ(FormatThousands(INT_MAX), "2,147,483,647");
    // A negative number gives empty text, not a signed one.
    EXPECT_EQ(FormatThousands(-5), "");
}

TEST(UtilitiesTest, FormatStringAroundTheFirstBufferAndTheCap) {
    EXPECT_EQ(FormatString("%d-%s-%.2f", 7, "x", 1.5), "7-x-1.50");
    // With its closing zero, a text of 159 characters takes 160 bytes, so the first three lengths
    // step across that size one byte at a time. 5000 lies far beyond it.
    for (int length : {159, 160, 161, 5000}) {
        const std::string text(length, 'a');
        EXPECT_EQ(FormatString("%s", text.c_str()), text) << length;
    }
    // The cap applies to the whole result, not to the inserted text: the leading 'x' uses one
    // place, leaving kMaxFormattedLength - 1 for the 'b's.
    const std::string huge(kMaxFormattedLength + 1000, 'b');
    const std::string cut = FormatString("x%s", huge.c_str());
    ASSERT_EQ(cut.size(), static_cast<size_t>(kMaxFormattedLength));
    EXPECT_EQ(cut[0], 'x');
    // Searching from index 1 shows that the rest is all 'b', with no stray zero byte at the cut.
    EXPECT_EQ(cut.find_first_not_of('b', 1), std::string::npos);
}

TEST(UtilitiesTest, FormatCheckedUsesTemplatesThatFitTheirValues) {
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        std::string expected;
    };
    // Values are taken in order and must match their conversions in type. Integers are 32 bits
    // wide, so -1 under %u prints 4294967295. The last two rows use the largest width and
    // precision accepted, three digits each.
    const Case cases[] = {
        {"Score: %d", {7}, "Score: 7"},
        {"%03d", {7}, "007"},
        {"%-4d|", {-7}, "-7  |"},
        {"%+i % d", {5, 5}, "+5  5"},
        {"%u %x %X %#o %#x", {-1, 255, 255, 8, 255}, "4294967295 ff FF 010 0xff"},
        {"%ld", {42}, "42"},
        {"%.2f%%", {12.345}, "12.35%"},
        {"%lf %e %G", {0.5, 1500.0, 0.0001}, "0.500000 1.500000e+03 0.0001"},
        {"%08.3f", {-3.14159}, "-003.142"},
        {"Hello %s!", {"Anna"}, "Hello Anna!"},
        {"[%5s][%-5s][%.2s][%.s]", {"ab", "ab", "abc", "abc"}, "[   ab][ab   ][ab][]"},
        {"%d:%02d", {3, 5}, "3:05"},
        {"%s has %d cards", {"Bo", 3}, "Bo has 3 cards"},
        {"100%%", {}, "100%"},
        {"plain", {}, "plain"},
        {"Found all, 100%% sure", {7}, "Found all, 100% sure"}, // a value may go unused
        {"%d minutes", {3, 5}, "3 minutes"},
        {"%999d", {1}, std::string(998, ' ') + "1"},
        {"%.999f", {1.0}, "1." + std::string(999, '0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatChecked(c.format, c.args), c.expected) << c.format;
    // A zero byte in a text value is kept, as in any other text.
    EXPECT_EQ(FormatChecked("<%s>", {std::string("a\0b", 3)}), std::string("<a\0b>", 5));
}

TEST(UtilitiesTest, FormatCheckedShowsHostileOrMismatchedTemplatesUnformatted) {
    struct Case {
        // A std::string here, not a char pointer, because one row holds a zero byte that would cut
        // the template short.
        std::string format;
        std::vector<FormatArg> args;
    };
    // Formatting is all or nothing: "%d %d" with the single value 7 must come back whole, not as
    // "7 %d". That is why the expected result is the template itself.
    const Case cases[] = {
        {"%s", {7}},                          // an integer read as a text pointer
        {"%d", {"seven"}},                    // a text read as an integer
        {"%f", {7}},                          // an integer read as a double
        {"%d", {7.5}},                        // and the other way round
        {"%n", {7}},                          // writes through a pointer
        {"%p", {7}},                          //
        {"%c", {65}},                         // not one of the accepted conversions
        {"%ls", {"x"}},                       // a wide text
        {"%hd %lld %Lf %zd", {1, 2, 3.0, 4}}, // other length modifiers
        {"%d %d", {7}},                       // more conversions than values
        {"%d", {}},                           //
        {"%*d", {7}},                         // a width taken from the values
        {"%.*f", {1.5}},                      //
        {"%1$d", {7}},                        // positional values
        {"%1000d", {7}},                      // a width or precision past three digits
        {"%.1000f", {1.0}},                   //
        {"%99999999999d", {7}},               //
        {"%", {}},                            // cut off
        {"50%", {7}},                         //
        {"%-", {7}},                          //
        {"%5%", {}},                          // only "%%" writes a percent sign
        {"%#d", {7}},                         // flags printf leaves undefined
        {"%05s", {"x"}},                      //
        {"%+s", {"x"}},                       //
        {std::string("%\0d", 3), {7}},        // a zero byte inside a conversion
        {"%'d", {1000}},                      // grouping is not part of the accepted set
        {"%d%s%s%s%s%s%s%s", {1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatChecked(c.format, c.args), c.format) << c.format;
}

TEST(UtilitiesTest, TextHelpers) {
    EXPECT_EQ(TrimWhitespace(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimWhitespace(" \t\n "), "");
    // Only ASCII letters change case; the byte C9 stays as it is.
    EXPECT_EQ(ToLowerCase("AbC-\xC9"), "abc-\xC9");
    EXPECT_EQ(WideToNarrow(L"abc"), "abc");
    // The euro and trade mark signs map to 80 and 99 in Windows-1252. Merely keeping the low byte
    // of each wide character would give AC and 22.
    EXPECT_EQ(WideToNarrow(L"caf\u00e9 \u20ac\u2122"), "caf\xe9 \x80\x99");
    // One character that cannot be mapped empties the whole result, so the 'a' and 'b' are lost as
    // well.
    EXPECT_EQ(WideToNarrow(L"a\u4e2db"), ""); // not in the code page
}

TEST(UtilitiesTest, ResolveRelativePathTable) {
    struct Case {
        const char* folder;
        const char* path;
        const char* expected;
    };
    // Each leading ".." removes one folder component; those left over stay in a relative result,
    // so "a" with "../../c" gives "../c". A folder that is itself ".." cannot be removed, so
    // another is added. A path starting with a backslash keeps only the folder's drive. Where
    // either input holds a backslash, the whole result uses backslashes.
    const Case cases[] = {
        {"C:\\data", "..\\x\\y", "C:\\x\\y"},
        {"C:\\data", "\\x", "C:\\x"},
        {"C:\\data", "x", "C:\\data\\x"},
        {"images", "a/b.png", "images/a/b.png"},
        {"C:\\x", "a/../b", "C:\\x\\a\\..\\b"}, // only leading components resolve
        {"D:\\any", "C:\\abs\\f", "C:\\abs\\f"},
        {"fonts/", "./img.png", "fonts/img.png"},
        {"a/b", "../../c", "c"},
        {"a", "../../c", "../c"},
        {"..", "../x", "../../x"},
        {"", "a\\b", "a\\b"},
        {"", "a/b", "a/b"},
        {"/home/u", "../v/f", "/home/v/f"},
        {"/game/fonts", "img\\a.png", "\\game\\fonts\\img\\a.png"},
        // Above the root stays at the root.
        {"/", "../x", "/x"},
        {"C:\\", "..\\..\\x", "C:\\x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativePath(c.folder, c.path), c.expected) << c.folder << " + " << c.path;
}

TEST(UtilitiesTest, PathPieces) {
    EXPECT_EQ(PathFileName("a\\b/c.png"), "c.png");
    EXPECT_EQ(PathFileName("c.png"), "c.png");
    EXPECT_EQ(PathFileName("a/"), "");
    EXPECT_EQ(PathDirectory("a\\b/c.png"), "a\\b");
    EXPECT_EQ(PathDirectory("c.png"), "");
    EXPECT_EQ(StripTrailingSeparator("a\\"), "a");
    // Only one separator is removed, even when several follow each other.
    EXPECT_EQ(StripTrailingSeparator("a//"), "a/");
    EXPECT_EQ(StripTrailingSeparator("a"), "a");
    EXPECT_EQ(StripTrailingSeparator(""), "");
}

TEST(UtilitiesTest, CreateFolderPathTakesBothSeparators) {
    const std::string root = MakeTestFolder("create");
    // Where a backslash is an ordinary file name character, using the text as it stands would
    // create oddly named folders. The check with forward slashes would then fail.
    CreateFolderPath(root + "\\x\\y/z\\");
    EXPECT_TRUE(fs::is_directory(root + "/x/y/z"));
    CreateFolderPath(root + "\\x\\y/z"); // existing levels do no harm
    EXPECT_TRUE(fs::is_directory(root + "/x/y/z"));
}

TEST(UtilitiesTest, DeleteFolderTreeNeverFollowsLinks) {
    const std::string root = MakeTestFolder("delete");
    const std::string outside = MakeTestFolder("delete-outside");
    ASSERT_TRUE(WriteTestFile(outside + "/keep.txt", "keep"));
    ASSERT_TRUE(WriteTestFile(outside + "/sub/keep2.txt", "keep"));
    ASSERT_TRUE(WriteTestFile(root + "/tree/a/b/file.txt", "x"));
    ASSERT_TRUE(WriteTestFile(root + "/tree/file2.txt", "x"));
    // The links sit at two depths, and one points at a file, so the walk must recognise them below
    // the top level too. Each has to be removed as an entry without touching its target.
    fs::create_directory_symlink(outside, root + "/tree/dirlink");
    fs::create_directory_symlink(outside, root + "/tree/a/dirlink2");
    fs::create_symlink(outside + "/keep.txt", root + "/tree/a/filelink");

    EXPECT_TRUE(DeleteFolderTree(root + "\\tree\\"));
    // symlink_status looks at the entry itself, so a link left under this name would be noticed
    // even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/tree")));
    EXPECT_EQ(ReadTestFile(outside + "/keep.txt"), "keep");
    EXPECT_EQ(ReadTestFile(outside + "/sub/keep2.txt"), "keep");

    // A path that is itself a link is not entered.
    fs::create_directory_symlink(outside, root + "/toplink");
    EXPECT_FALSE(DeleteFolderTree(root + "/toplink"));
    EXPECT_EQ(ReadTestFile(outside + "/keep.txt"), "keep");
}

TEST(UtilitiesTest, DeleteFolderTreeRefusals) {
    EXPECT_FALSE(DeleteFolderTree(""));
    EXPECT_FALSE(DeleteFolderTree("x"));
    EXPECT_FALSE(DeleteFolderTree("//"));
    EXPECT_FALSE(DeleteFolderTree("\\\\"));
    EXPECT_FALSE(DeleteFolderTree(MakeTestFolder("delete-missing") + "/nothing"));
}

TEST(UtilitiesTest, GrantEveryoneAccessLoosensNothing) {
    const std::string folder = MakeTestFolder("grant");
    chmod(folder.c_str(), 0700);
    // Success must not mean wider rights: a folder with mode 0700 has to keep exactly that mode.
    EXPECT_TRUE(GrantEveryoneAccess(folder + "\\"));
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(GrantEveryoneAccess(folder + "/missing"));
}
