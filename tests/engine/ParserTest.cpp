/*
 * Checks the XML parser through a subclass that writes its handler calls into one string, so their
 * order and nesting can be compared at a glance. Each test writes its XML to a folder of its own,
 * parses it and compares the log, or the text captured from standard error where reporting
 * matters. The mOnStart hook runs inside the start handler, which lets a test read attributes,
 * abort or set an error text while the parse is under way. The tests that load by bare file name
 * or look at reported errors create a KivoAppBase first.
 */
#include "engine/Parser.h"

#include "framework/KivoAppBase.h"
#include "tests/support/TestEnv.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Logs every handler call as one word: S:name, E:name or T:text.
class LogParser : public Parser {
public:
    // The name is logged before the hook runs, so an element whose hook aborts the parse still
    // appears in the log.
    void StartElement(const std::string& name) override {
        mLog += "S:" + name + " ";
        if (mOnStart) mOnStart(name);
    }
    void EndElement(const std::string& name) override { mLog += "E:" + name + " "; }
    void Text(const std::string& text) override { mLog += "T:" + text + " "; }

    std::string mLog;
    std::function<void(const std::string&)> mOnStart;
};

// EXPECT_TRUE is needed here because gtest's ASSERT macros do not compile in a function that
// returns a value.
std::string WriteXml(const std::string& test, const std::string& text) {
    const std::string path = MakeTestFolder(test) + "/data.xml";
    EXPECT_TRUE(WriteTestFile(path, text));
    return path;
}

// What the fatal-error path printed (headless, message boxes go to standard error).
std::string ParseCapturingErrors(LogParser* parser, const std::string& path) {
    // Only one capture of standard error can be open at a time, so each one must be fetched before
    // the next begins.
    testing::internal::CaptureStderr();
    parser->ParseFile(path);
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(Parser, AttributeReaders) {
    const std::string path =
        WriteXml("parser-attributes", "<e upper=\"TRUE\" yes=\"yes\" one=\"1\" lower=\"true\" "
                                      "hex=\"0x1F\" hexup=\"0X1f\" junk=\"-12abc\" word=\"abc\" "
                                      "cols=\"\" real=\"2.25\" neg=\"-0.5\" exp=\"1e3\"/>");
    // Only "1" and lower-case "true" read as true. The integer reader knows hex and stops at the
    // first character it cannot use, so "-12abc" gives -12 and "1e3" gives 1, while the float
    // reader gives 0 for both. The default stands in for a missing attribute alone: "word" is
    // present but no number, so it gives 0 and not 1.
    struct Case {
        const char* name;
        bool boolean;
        int integer;
        int intDefault1; // GetAttributeIntDefault(name, 1)
        float real;
    } cases[] = {
        {"upper", false, 0, 0, 0.0f},    {"yes", false, 0, 0, 0.0f},   {"one", true, 1, 1, 1.0f},
        {"lower", true, 0, 0, 0.0f},     {"hex", false, 31, 31, 0.0f}, {"hexup", false, 31, 31, 0.0f},
        {"junk", false, -12, -12, 0.0f}, {"word", false, 0, 0, 0.0f},  {"cols", false, 0, 0, 0.0f},
        {"real", false, 2, 2, 2.25f},    {"neg", false, 0, 0, -0.5f},  {"exp", false, 1, 1, 0.0f},
        {"missing", false, 0, 1, 0.0f},
    };
    LogParser parser;
    int checked = 0;
    parser.mOnStart = [&](const std::string&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(parser.GetBoolAttribute(c.name), c.boolean);
            EXPECT_EQ(parser.GetAttributeInt(c.name), c.integer);
            EXPECT_EQ(parser.GetAttributeIntDefault(c.name, 1), c.intDefault1);
            EXPECT_EQ(parser.GetAttributeFloat(c.name), c.real);
            ++checked;
        }
        // A missing attribute and an empty one both read as an empty string; HasAttribute is what
        // tells them apart.
        EXPECT_EQ(parser.GetAttribute("missing"), "");
        EXPECT_FALSE(parser.HasAttribute("missing"));
        EXPECT_TRUE(parser.HasAttribute("cols"));
        EXPECT_TRUE(parser.GetAttributeBoolDefault("missing", true));
        EXPECT_FALSE(parser.GetAttributeBoolDefault("yes", true));
        EXPECT_TRUE(parser.GetAttributeBoolDefault("one", false));
    };
    parser.ParseFile(path);
    // Without this count the test would pass with nothing checked if the start handler were never
    // called.
    EXPECT_EQ(checked, static_cast<int>(std::size(cases)));
}

TEST(Parser, HandsItemsOverInOrderAndStopsOnAbort) {
    const std::string path =
        WriteXml("parser-order", "<?xml version=\"1.0\"?>\n<!-- skipped -->\n<a><b/>hi<stop/><c/></a>\n");
    LogParser parser;
    parser.ParseFile(path);
    // The declaration, the comment and the line breaks outside the root leave nothing in the log,
    // and a self-closed element gives both a start and an end.
    EXPECT_EQ(parser.mLog, "S:a S:b E:b T:hi S:stop E:stop S:c E:c E:a ");

    LogParser stopping;
    // The abort takes hold as soon as the handler returns: not even the end of the self-closed
    // "stop" is delivered.
    stopping.mOnStart = [&](const std::string& name) { stopping.mAbort = name == "stop"; };
    stopping.ParseFile(path);
    EXPECT_EQ(stopping.mLog, "S:a S:b E:b T:hi S:stop ");
    stopping.mLog.clear();
    stopping.mOnStart = nullptr;
    stopping.ParseFile(path); // every file starts without the abort of the last one
    EXPECT_EQ(stopping.mLog, "S:a S:b E:b T:hi S:stop E:stop S:c E:c E:a ");
}

TEST(Parser, LoadFileReadsFromThePropertiesFolderAndSkipsAMissingFileSilently) {
    const std::string folder = MakeTestFolder("parser-load");
    ASSERT_TRUE(WriteTestFile(folder + "/properties/here.xml", "<here/>"));
    InFolder in(folder);
    KivoAppBase app;
    LogParser parser;
    testing::internal::CaptureStderr();
    parser.LoadFile("here.xml");
    parser.LoadFile("absent.xml");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(parser.mLog, "S:here E:here ");
}

TEST(Parser, MalformedXmlIsReportedWithLineAndFileAndKeepsWhatWasRead) {
    KivoAppBase app;
    const std::string path = WriteXml("parser-malformed", "<a>\n<b x=\"1\"/>\n<c></d>\n<e/></a>\n");
    LogParser parser;
    const std::string errors = ParseCapturingErrors(&parser, path);
    EXPECT_EQ(parser.mLog, "S:a S:b E:b S:c ");
    EXPECT_EQ(errors, "FATAL ERROR: End 'd' Doesn't Match Start 'c' on Line 3 in File '" + path + "'\n");
}

TEST(Parser, AHandlersErrorTextIsReportedOnceLikeASyntaxError) {
    KivoAppBase app;
    const std::string path = WriteXml("parser-handler-error", "<a>\n<bad/>\n</a>\n");
    LogParser parser;
    // The hook supplies only the bare message; the line and the file are added when it is
    // reported.
    parser.mOnStart = [&](const std::string& name) {
        if (name != "bad") return;
        parser.mErrorText = "Unknown element bad";
        parser.mAbort = true;
    };
    EXPECT_EQ(ParseCapturingErrors(&parser, path),
              "FATAL ERROR: Unknown element bad on Line 2 in File '" + path + "'\n");
    parser.mOnStart = nullptr;
    // The same parser reads a good file next, so silence here shows that the earlier error text
    // was not carried over.
    EXPECT_EQ(ParseCapturingErrors(&parser, WriteXml("parser-handler-clean", "<a/>")), "");
}

TEST(Parser, AFileCutShortIsAnErrorOnlyForAReaderOfSavedData) {
    KivoAppBase app;
    const std::string path = WriteXml("parser-cut-short", "<a>\n<b/>\n");
    LogParser lenient;
    EXPECT_EQ(ParseCapturingErrors(&lenient, path), "");
    EXPECT_TRUE(lenient.mReportedError.empty());

    LogParser strict;
    strict.mRequireComplete = true;
    EXPECT_EQ(ParseCapturingErrors(&strict, path),
              "FATAL ERROR: Unexpected End of File on Line 3 in File '" + path + "'\n");
    // Requiring a complete file changes what is reported, not which handler calls are made.
    EXPECT_EQ(strict.mLog, lenient.mLog);
    // The stored error is the printed one without its "FATAL ERROR: " prefix and final line break.
    EXPECT_EQ(strict.mReportedError, "Unexpected End of File on Line 3 in File '" + path + "'");
}
