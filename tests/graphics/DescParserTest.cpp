/*
 * Runs descriptor text through DescParser and checks what comes out: the commands and words it is
 * cut into, line numbers, error texts, and defines read back through the accessors. Tests that
 * load text write it to a file with WriteDescriptor, load it through a RecordingParser and compare
 * the commands in the form ElementToString prints. Commands are handed over while the text is
 * being read, so those ahead of an error have already run when the load fails. The
 * DescParserValues fixture loads one fixed set of defines before each of its tests, which then
 * only query them.
 */
#include "graphics/DescParser.h"

#include "base/PakInterface.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Records every command as text; "Define name value" stores a define as the font
// descriptor does, and a command named "Stop" fails.
class RecordingParser : public DescParser {
public:
    // The command is recorded before it is acted on, so a failing one still counts: "A;Stop;B;"
    // leaves two entries. Returning false ends the load.
    bool HandleCommand(const ListDataElement& params) override {
        mCommands.push_back(ElementToString(&params));
        mLines.push_back(GetCurrentLineNum());
        // The cast relies on the first element being a word. The parser refuses a command that
        // begins with a list before it gets here.
        const std::string word = static_cast<const SingleDataElement*>(params.mElementVector[0])->mString;
        if (word == "Stop") return false;
        if (word == "Define" && params.mElementVector.size() == 3) {
            const DataElement* value = params.mElementVector[2];
            if (value->mIsList) {
                // Names inside the list are replaced by their values now, so they must already be
                // defined. The unique_ptr frees the half-filled copy when ResolveList fails.
                auto copy = std::make_unique<ListDataElement>();
                if (!ResolveList(static_cast<const ListDataElement*>(value), copy.get())) return false;
                SetDefine(
                    UpperCaseString(static_cast<const SingleDataElement*>(params.mElementVector[1])->mString),
                    copy.release());
            } else {
                // A single word is stored as written, without resolving it, and the define gets a
                // duplicate of its own.
                SetDefine(
                    UpperCaseString(static_cast<const SingleDataElement*>(params.mElementVector[1])->mString),
                    value->Duplicate());
            }
        }
        return true;
    }

    std::vector<std::string> mCommands;
    // Runs parallel to mCommands: the line number at the moment each command was handed over.
    std::vector<int> mLines;
};

// The counter gives each call its own folder, so cases in a loop never reuse a file. The check is
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::string WriteDescriptor(const std::string& text) {
    static int counter = 0;
    const std::string path = MakeTestFolder("desc" + std::to_string(++counter)) + "/font.txt";
    EXPECT_TRUE(WriteTestFile(path, text));
    return path;
}

struct SplitCase {
    const char* what;
    std::string text;
    std::vector<std::string> commands;
};

TEST(DescParserTest, CutsTextIntoCommandsAndWords) {
    // Words keep their quotes at this stage; unquoting happens later, when values are read. The
    // expected "(A, (b)" is two words, A and "(b", inside the printed list's own parentheses, not
    // a nested list.
    const SplitCase cases[] = {
        {"empty command skipped", "A B;;C D", {"(A, B)", "(C, D)"}},
        {"quoted semicolon", "Name 'x;y';", {"(Name, 'x;y')"}},
        {"last command without ';'", "A;\nB C\n", {"(A)", "(B, C)"}},
        {"comment line, '#' inside a line", "   # a note; not a command\nA # B;", {"(A, #, B)"}},
        {"'#' right after ';' opens a comment", "A;# note\nB;", {"(A)", "(B)"}},
        {"nested lists", "Cmd (1 2 (3 4)) 5", {"(Cmd, (1, 2, (3, 4)), 5)"}},
        {"commas and blanks", "1,2 , 3", {"(1, 2, 3)"}},
        {"lists side by side", "Cmd (a)(b) c", {"(Cmd, (a), (b), c)"}},
        {"CR LF and tabs", "A\r\n\tB;\r\n", {"(A, B)"}},
        {"quoted text across lines loses leading blanks", "A 'x\n    y';", {"(A, 'x\ny')"}},
        {"comment line inside quotes", "A 'x\n# gone\ny';", {"(A, 'x\ny')"}},
        {"escaped quote in quotes", "A 'it\\'s';", {"(A, 'it's')"}},
        {"escaped backslash in quotes", "A '\\\\';", {"(A, '\\')"}},
        {"backslash before an ordinary character", "A '\\n';", {"(A, 'n')"}},
        {"backslash outside quotes escapes for the splitter", "A \\(b;", {"(A, (b)"}},
        {"other quotes inside quotes", "A \"it's\" 'say \"hi\"';", {"(A, \"it's\", 'say \"hi\"')"}},
        {"empty quotes are a word", "A '';", {"(A, '')"}},
        {"blank lines and comments only", "\n\n  # x\n\t\n", {}},
    };
    // A fresh parser for each case keeps commands and error text from carrying over.
    for (const SplitCase& c : cases) {
        RecordingParser parser;
        EXPECT_TRUE(parser.LoadDescriptor(WriteDescriptor(c.text)))
            << c.what << ": " << parser.GetErrorText();
        EXPECT_EQ(parser.mCommands, c.commands) << c.what;
    }
}

TEST(DescParserTest, CharactersBeyondOneByteBecomeCodePageText) {
    // UTF-8 with a signature: e-acute and the euro sign become their Windows-1252 bytes, and a
    // character whose low byte is ';' (U+013B) does not end the command.
    RecordingParser parser;
    // The literal is split after the signature because the letter A is a hex digit and would
    // otherwise be read as part of the \xBF escape.
    ASSERT_TRUE(parser.LoadDescriptor(WriteDescriptor("\xEF\xBB\xBF"
                                                      "A '\xC3\xA9\xE2\x82\xAC' \xC4\xBB B;")));
    // U+013B has no Windows-1252 byte and comes out as a question mark, still a word of its own.
    EXPECT_EQ(parser.mCommands, std::vector<std::string>{"(A, '\xE9\x80', ?, B)"});
}

// commandsRun counts the commands handed over before the load stopped, including one that failed
// itself.
struct ErrorCase {
    const char* what;
    std::string text;
    std::string error;
    int commandsRun;
};

TEST(DescParserTest, SyntaxErrorsStopTheLoad) {
    // In the first case A has run, Cmd is never delivered and B is never reached, hence 1. A
    // command that merely returns false leaves the error text empty. The 100 parentheses are
    // balanced, so only the depth limit can refuse them.
    const ErrorCase cases[] = {
        {"list start inside a word", "A;Cmd a(b);B;", "Unexpected List Start", 1},
        {"unclosed list", "Cmd (a b", "Unterminated List", 0},
        {"stray list end", "Cmd a)", "Unexpected List End", 0},
        {"command begins with a list", "(a) b", "Missing Command", 0},
        {"unclosed single quotes", "Cmd 'a", "Unterminated Single Quotes", 0},
        {"unclosed double quotes", "Cmd \"a", "Unterminated Double Quotes", 0},
        {"failed command", "A;Stop;B;", "", 2},
        {"illegal UTF-8",
         "\xEF\xBB\xBF"
         "A;\nB \xC0\x80;C;",
         "Illegal Character", 1},
        {"nesting beyond any descriptor", "Cmd " + std::string(100, '(') + std::string(100, ')'),
         "List Nesting Too Deep", 0},
    };
    for (const ErrorCase& c : cases) {
        RecordingParser parser;
        EXPECT_FALSE(parser.LoadDescriptor(WriteDescriptor(c.text))) << c.what;
        EXPECT_EQ(parser.GetErrorText(), c.error) << c.what;
        EXPECT_EQ(static_cast<int>(parser.mCommands.size()), c.commandsRun) << c.what;
    }
}

TEST(DescParserTest, MissingFileFails) {
    RecordingParser parser;
    EXPECT_FALSE(parser.LoadDescriptor(TestHome() + "/no/such/font.txt"));
    EXPECT_EQ(parser.GetErrorText(), "Unable to open file " + TestHome() + "/no/such/font.txt");
}

TEST(DescParserTest, LineNumberIsThatOfTheClosingSemicolon) {
    RecordingParser parser;
    ASSERT_TRUE(parser.LoadDescriptor(WriteDescriptor("A\n\nB;\n# c\nC;")));
    EXPECT_EQ(parser.mLines, (std::vector<int>{3, 5}));
}

// Defines made by a small file, read back through the accessors.
class DescParserValues : public ::testing::Test {
protected:
    // Size must come before Pair, which looks it up when its own Define runs. A failed ASSERT here
    // makes gtest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(parser.LoadDescriptor(WriteDescriptor("Define Size 12;\n"
                                                          "Define Name 'it''s';\n"
                                                          "Define Nums (1 0x10 -3);\n"
                                                          "Define Pair (Size 'a' ('x' 2));\n"
                                                          "Define Reals (0.5 1 -2.25);\n")))
            << parser.GetErrorText();
    }
    static SingleDataElement Word(const char* text) { return SingleDataElement(text); }
    // Words go in exactly as given: "Size" is a name to look up, while a quoted literal needs its
    // quotes in the text, as in "'7'".
    static std::unique_ptr<ListDataElement> List(std::initializer_list<const char*> words) {
        auto list = std::make_unique<ListDataElement>();
        for (const char* w : words)
            list->mElementVector.push_back(new SingleDataElement(w));
        return list;
    }

    RecordingParser parser;
};

TEST_F(DescParserValues, DefinesAreFoundWhateverTheCase) {
    ASSERT_NE(parser.GetDefine("size"), nullptr);
    // Comparing pointers shows that both spellings reach the same stored element, not equal
    // copies.
    EXPECT_EQ(parser.GetDefine("SIZE"), parser.GetDefine("Size"));
    EXPECT_EQ(parser.GetDefine("other"), nullptr);
    // A name standing for a list becomes a nested list; quoted words are unquoted.
    EXPECT_EQ(DescParser::ElementToString(parser.GetDefine("pair")), "(12, a, (x, 2))");
}

// A defined name yields its value unquoted, with the doubled quote in 'it''s' becoming one. A bare
// word without a define yields itself. A list, written or reached through a name, is refused.
TEST_F(DescParserValues, GetString) {
    std::string out;
    SingleDataElement name = Word("name");
    EXPECT_TRUE(parser.GetString(&name, &out));
    EXPECT_EQ(out, "it's");
    SingleDataElement quoted = Word("'fonts/a.png'");
    EXPECT_TRUE(parser.GetString(&quoted, &out));
    EXPECT_EQ(out, "fonts/a.png");
    SingleDataElement bare = Word("plain");
    EXPECT_TRUE(parser.GetString(&bare, &out));
    EXPECT_EQ(out, "plain");
    SingleDataElement listDefine = Word("Nums");
    EXPECT_FALSE(parser.GetString(&listDefine, &out));
    auto list = List({"a"});
    EXPECT_FALSE(parser.GetString(list.get(), &out));
}

TEST_F(DescParserValues, GetValuesAndNumbers) {
    std::vector<std::string> texts;
    std::vector<int> ints;
    std::vector<double> reals;

    SingleDataElement nums = Word("nums");
    EXPECT_TRUE(parser.GetIntegers(&nums, &ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 16, -3}));

    auto written = List({"Size", "'7'", "0x0A"});
    // Size is looked up as 12, '7' loses its quotes and 0x0A is read as hex. The result replaces
    // the three numbers left in ints by the call before.
    EXPECT_TRUE(parser.GetIntegers(written.get(), &ints));
    EXPECT_EQ(ints, (std::vector<int>{12, 7, 10}));

    SingleDataElement realsName = Word("Reals");
    EXPECT_TRUE(parser.GetDoubles(&realsName, &reals));
    EXPECT_EQ(reals, (std::vector<double>{0.5, 1.0, -2.25}));

    // A lone word must name a list; a word define is not one.
    SingleDataElement size = Word("Size");
    EXPECT_FALSE(parser.GetValues(&size, &texts));
    SingleDataElement unknown = Word("Nothing");
    EXPECT_FALSE(parser.GetValues(&unknown, &texts));
    EXPECT_EQ(parser.GetErrorText(), "Unable to Dereference \"Nothing\"");

    // Nested lists are not values; words that are not whole numbers are not integers.
    SingleDataElement pair = Word("Pair");
    // Pair starts with two usable words, 12 and a, yet the failure leaves nothing in texts.
    EXPECT_FALSE(parser.GetValues(&pair, &texts));
    EXPECT_TRUE(texts.empty());
    auto letters = List({"'A'"});
    EXPECT_FALSE(parser.GetIntegers(letters.get(), &ints));
    auto suffixed = List({"12px"});
    EXPECT_FALSE(parser.GetIntegers(suffixed.get(), &ints));
    // The literal 1 is accepted first; the error then names the word that could not be looked up.
    auto dangling = List({"1", "Missing"});
    EXPECT_FALSE(parser.GetValues(dangling.get(), &texts));
    EXPECT_EQ(parser.GetErrorText(), "Unable to Dereference \"Missing\"");
}

// Unlike GetValues, GetList accepts nested lists. Numbers stay text here, so 0x10 is not turned
// into 16. A lone word must still name a list: Size names a word and 5 is a literal.
TEST_F(DescParserValues, GetList) {
    ListDataElement out;
    SingleDataElement pair = Word("PAIR");
    EXPECT_TRUE(parser.GetList(&pair, &out));
    EXPECT_EQ(DescParser::ElementToString(&out), "(12, a, (x, 2))");
    auto written = List({"Nums", "'q'"});
    EXPECT_TRUE(parser.GetList(written.get(), &out));
    EXPECT_EQ(DescParser::ElementToString(&out), "((1, 0x10, -3), q)");
    SingleDataElement size = Word("Size");
    EXPECT_FALSE(parser.GetList(&size, &out));
    SingleDataElement literal = Word("5");
    EXPECT_FALSE(parser.GetList(&literal, &out));
}

TEST(DescParserTest, DefinesCannotGrowWithoutBound) {
    // Each define doubles the last: without a limit twenty lines would need a million elements.
    std::string text = "Define D0 (1 1);\n";
    // The first pass writes "Define D1 (D0 D0);". With names resolved, D0 holds 2 words, D1 4 and
    // D2 8, so the size is 2 to the power n+1.
    for (int i = 1; i <= 20; ++i)
        text += "Define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + " D" +
                std::to_string(i - 1) + ");\n";
    RecordingParser parser;
    EXPECT_FALSE(parser.LoadDescriptor(WriteDescriptor(text)));
    EXPECT_EQ(parser.GetErrorText(), "Value Too Large");
}

// Unquote changes only a word that starts with a quote, so abc' keeps its last character.
TEST(DescParserTest, WordRules) {
    EXPECT_EQ(DescParser::Unquote("'abc'"), "abc");
    EXPECT_EQ(DescParser::Unquote("'it''s'"), "it's");
    EXPECT_EQ(DescParser::Unquote("\"a'b\""), "a'b");
    EXPECT_EQ(DescParser::Unquote("abc'"), "abc'");
    EXPECT_EQ(DescParser::Unquote(""), "");
    // A literal need not be a readable number: 9x and -a count as well, and so are not looked up
    // as defines.
    for (const char* literal : {"0", "9x", "-a", "+", "'q'", "\"q\""})
        EXPECT_TRUE(DescParser::IsLiteral(literal)) << literal;
    for (const char* name : {"", "a", "_1", "#"})
        EXPECT_FALSE(DescParser::IsLiteral(name)) << name;
    int value = 0;
    EXPECT_TRUE(DescParser::ToInteger("0x1F", &value));
    EXPECT_EQ(value, 31);
    EXPECT_TRUE(DescParser::ToInteger("-12", &value));
    EXPECT_EQ(value, -12);
    // The whole word must be a number: 5x3 fails despite its leading digit, and 0x fails for want
    // of digits after the prefix.
    for (const char* bad : {"", "-", "0x", "5x3", "Size", "1.5"})
        EXPECT_FALSE(DescParser::ToInteger(bad, &value)) << bad;
}

} // namespace
