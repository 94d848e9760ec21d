/*
 * Decodes byte sequences with the text parser and compares the UTF-16 units, the error and the
 * line number with a table. The table runs twice, from loose files and from a pack: the fixture
 * prepares the files, and one loop drains the parser for both. Separate tests cover pushed-back
 * characters, a failed open followed by a reset, and the mapping of characters to single bytes.
 */
#include "base/EncodingParser.h"

#include "base/PakFormat.h"
#include "base/PakInterface.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <memory>

using namespace std::string_literals;

namespace {

struct Decoded {
    std::u16string chars;
    bool failed = false;
    std::string error;
    int line = 0;
};

// GetChar returns false both at the end and on an error, so the failure state is read after the
// loop to tell them apart. Characters decoded before an error are kept.
Decoded DecodeAll(EncodingParser& parser) {
    Decoded d;
    char16_t c;
    while (parser.GetChar(&c))
        d.chars += c;
    d.failed = parser.HasFailed();
    d.error = parser.GetErrorText();
    d.line = parser.GetCurrentLineNum();
    return d;
}

struct Case {
    const char* what;
    // Held with its length because the UTF-16 rows contain zero bytes; those literals need the s
    // suffix, or they would end at the first zero.
    std::string bytes;
    std::u16string chars;
    const char* error; // empty: no error
    // The line reached at the end: it starts at 1 and rises with each line feed, so "a\n" followed
    // by a bad byte reports 2.
    int line;
};

// Without a signature each byte becomes the character of the same value. Code points above 16 bits
// keep their low half: F0 9F 98 80 is U+1F600 and comes out as F600. Some literals are split
// before an A because the hex escape would otherwise take it as one more digit.
const Case kCases[] = {
    {"UTF-16 signature only", "\xFF\xFE", u"", "", 1},
    {"UTF-8 signature and A",
     "\xEF\xBB\xBF"
     "A",
     u"A", "", 1},
    {"empty file", "", u"", "", 1},
    {"single byte, no signature",
     "\xC0\x80"
     "a\r\n",
     u"\u00C0\u0080a\r\n", "", 2},
    {"one byte", "x", u"x", "", 1},
    {"UTF-16 big-endian", "\xFE\xFF\x00\x41"s, u"A", "", 1},
    {"UTF-16 keeps 0x0D bytes", "\xFF\xFE\x41\x00\x0D\x01\x0A\x00"s, u"A\u010D\n", "", 2},
    {"UTF-16 surrogates pass", "\xFF\xFE\x3D\xD8\x00\xDE"s, u"\xD83D\xDE00", "", 1},
    {"UTF-16 odd last byte", "\xFF\xFE\x41\x00\x42"s, u"A", "", 1},
    {"UTF-8 forms", "\xEF\xBB\xBF\xC2\x80\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u0080\u00E9\u20AC\uF600",
     "", 1},
    {"UTF-8 five bytes keep 16 bits", "\xEF\xBB\xBF\xF8\x88\x80\x80\x81"s, std::u16string(1, u'\x0001'), "",
     1},
    {"UTF-8 second signature stays",
     "\xEF\xBB\xBF\xEF\xBB\xBF"
     "A",
     u"\uFEFFA", "", 1},
    {"overlong NUL on line 2",
     "\xEF\xBB\xBF"
     "a\n\xC0\x80",
     u"a\n", "Illegal Character", 2},
    {"overlong two bytes", "\xEF\xBB\xBF\xC1\xBF", u"", "Illegal Character", 1},
    {"overlong three bytes", "\xEF\xBB\xBF\xE0\x80\xAF", u"", "Illegal Character", 1},
    {"overlong four bytes", "\xEF\xBB\xBF\xF0\x80\x80\xAF", u"", "Illegal Character", 1},
    {"overlong five bytes", "\xEF\xBB\xBF\xF8\x80\x80\x80\xAF", u"", "Illegal Character", 1},
    {"stray continuation",
     "\xEF\xBB\xBF"
     "a\x80",
     u"a", "Illegal Character", 1},
    {"six-byte lead", "\xEF\xBB\xBF\xFC\x80\x80\x80\x80\x80", u"", "Illegal Character", 1},
    {"lead 0xFF", "\xEF\xBB\xBF\xFF", u"", "Illegal Character", 1},
    {"cut by the end", "\xEF\xBB\xBF\xE2\x82", u"", "Illegal Character", 1},
    {"bad continuation",
     "\xEF\xBB\xBF\xC3"
     "A",
     u"", "Illegal Character", 1},
    {"surrogate", "\xEF\xBB\xBF\xED\xA0\x80", u"", "Illegal Character", 1},
    {"U+FFFE", "\xEF\xBB\xBF\xEF\xBF\xBE", u"", "Illegal Character", 1},
    {"U+FFFF", "\xEF\xBB\xBF\xEF\xBF\xBF", u"", "Illegal Character", 1},
};

class EncodingParserTest : public ::testing::TestWithParam<bool> {
protected:
    // Writes each case as a loose file, or (with the parameter set) into a pack.
    void SetUp() override {
        mFolder = MakeTestFolder(GetParam() ? "EncodingPak" : "EncodingLoose");
        // Loose files are written one at a time by Write, just before they are opened.
        if (!GetParam()) return;
        std::vector<std::pair<std::string, std::string>> files;
        for (size_t i = 0; i < std::size(kCases); ++i)
            files.emplace_back(Name(i), kCases[i].bytes);
        std::string bytes, error;
        ASSERT_TRUE(BuildPak(files, FILETIME{}, bytes, error));
        ASSERT_TRUE(WriteTestFile(mFolder + "/t.pak", bytes));
        // The tests never hand this object to the parser, which finds the pack through the
        // interface published on construction, so the fixture has to keep it alive.
        mPak = std::make_unique<PakInterface>();
        ASSERT_TRUE(mPak->AddPakFile(mFolder + "/t.pak"));
    }
    // Pack entries go by a bare name, loose files by their full path.
    std::string Name(size_t i) {
        return GetParam() ? "case" + std::to_string(i) : mFolder + "/case" + std::to_string(i);
    }
    // Returns the name to open. With a pack there is nothing to write, since SetUp has already
    // packed the whole table.
    std::string Write(size_t i) {
        if (!GetParam()) {
            // ASSERT_TRUE returns without a value, so a function with a result can only use the
            // EXPECT form.
            EXPECT_TRUE(WriteTestFile(Name(i), kCases[i].bytes));
        }
        return Name(i);
    }

    std::string mFolder;
    std::unique_ptr<PakInterface> mPak;
};

} // namespace

TEST_P(EncodingParserTest, DecodesTheTable) {
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        EncodingParser parser;
        // A new parser for each row keeps errors and line counts from carrying over.
        ASSERT_TRUE(parser.OpenFile(Write(i))) << c.what;
        Decoded d = DecodeAll(parser);
        EXPECT_EQ(d.chars, c.chars) << c.what;
        EXPECT_EQ(d.failed, *c.error != 0) << c.what;
        EXPECT_EQ(d.error, c.error) << c.what;
        EXPECT_EQ(d.line, c.line) << c.what;
    }
}

TEST_P(EncodingParserTest, PushBackComesFirstAndCountsLinesAgain) {
    EncodingParser parser;
    ASSERT_TRUE(parser.OpenFile(Write(4))); // "x"
    // Pushed-back characters come out last in, first out: the line feed, then this x, then the x
    // of the file. Reading the line feed moves the line from 1 to 2.
    parser.PutChar('x');
    parser.PutChar('\n');
    char16_t c;
    ASSERT_TRUE(parser.GetChar(&c));
    EXPECT_EQ(c, u'\n');
    EXPECT_EQ(parser.GetCurrentLineNum(), 2);
    ASSERT_TRUE(parser.GetChar(&c));
    EXPECT_EQ(c, u'x');
    ASSERT_TRUE(parser.GetChar(&c));
    EXPECT_EQ(c, u'x');
    EXPECT_FALSE(parser.GetChar(&c));
    EXPECT_FALSE(parser.HasFailed());
    EXPECT_EQ(parser.GetFileName(), Name(4));
}

// Bool() yields false and then true: loose files first, then the pack.
INSTANTIATE_TEST_SUITE_P(LooseAndPack, EncodingParserTest, ::testing::Bool());

// The suite name differs from the fixture's because GoogleTest does not let plain tests share a
// suite with a fixture's tests.
TEST(EncodingParser, OpenFailureAndReset) {
    EncodingParser parser;
    char16_t c;
    EXPECT_FALSE(parser.GetChar(&c)); // nothing open
    EXPECT_FALSE(parser.OpenFile("no/such/file.xml"));
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), "Unable to open file no/such/file.xml");
    EXPECT_EQ(parser.GetCurrentLineNum(), 0);
    EXPECT_EQ(parser.GetFileName(), "");
    parser.SetError("first");
    parser.SetError("second");
    EXPECT_EQ(parser.GetErrorText(), "second");
    parser.Reset();
    EXPECT_FALSE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), "");
    EXPECT_EQ(parser.GetCurrentLineNum(), 1);
}

TEST(EncodingParser, CodePageOfCharacters) {
    struct {
        char16_t c;
        unsigned char expected;
    } cases[] = {{u'A', 'A'},    {0x00E9, 0xE9}, {0x0080, 0x80}, {0x20AC, 0x80},
                 {0x2019, 0x92}, {0x0178, 0x9F}, {0x4E2D, '?'},  {0xFFFD, '?'}};
    // The cast matters where char is signed: 0xE9 would otherwise compare as a negative number.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<unsigned char>(CharToCodePage(c.c)), c.expected) << int(c.c);
}
