#include "base/XMLParser.h"

#include "tests/support/TestEnv.h"

#include <clocale>
#include <gtest/gtest.h>

namespace {

// One line per item: kind, section in brackets, name, then attributes in reading order or
// the instruction text; the last line tells how reading ended.
std::string Items(const std::string& text, bool comments = false) {
    static int count = 0;
    const std::string path = MakeTestFolder("xml") + "/t" + std::to_string(count++) + ".xml";
    EXPECT_TRUE(WriteTestFile(path, text));
    XMLParser parser;
    parser.SetReturnComments(comments);
    EXPECT_TRUE(parser.OpenFile(path));
    std::string out;
    XMLElement e;
    static const char* kKinds = "-SETIC";
    while (parser.NextElement(&e)) {
        out += kKinds[e.mType];
        out += "[" + e.mSection + "]" + e.mName;
        if (e.mType == XMLElement::kStart) {
            for (const auto* a : e.mAttributeOrder)
                out += " " + a->first + "=" + a->second;
        } else if (e.mType == XMLElement::kInstruction || e.mType == XMLElement::kComment) {
            out += "|" + e.mInstruction;
        }
        out += "\n";
    }
    if (parser.HasFailed()) {
        out += "error " + parser.GetErrorText() + " on line " + std::to_string(parser.GetCurrentLineNum());
    } else {
        out += parser.EndedInsideElement() ? "truncated" : "end";
    }
    return out;
}

} // namespace

TEST(XMLParser, ItemTable) {
    struct Case {
        const char* xml;
        const char* items;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a x=\"1\" y='2'>hi  \n there </a>\n",
         "I[]xml| version=\"1.0\" encoding=\"utf-8\"\nS[]a x=1 y='2'\nT[a]hi there\nE[a]a\nend"},
        {"<a><b/><c /><d></d></a>", "S[]a\nS[a]b\nE[a/b]b\nS[a]c\nE[a/c]c\nS[a]d\nE[a/d]d\nE[a]a\nend"},
        // A last value ending in '/' closes the element, with or without a space before '>'.
        {"<img src=\"a/\">", "S[]img src=a\nE[img]img\nend"},
        {"<img src=\"a\"/>", "S[]img src=a\nE[img]img\nend"},
        {"<img src=\"a/\" >", "S[]img src=a\nE[img]img\nend"},
        {"<img src=a/ alt=b></img>", "S[]img src=a/ alt=b\nE[img]img\nend"},
        {"<a x=\"1\" />", "S[]a x=1\nE[a]a\nend"},
        {"<a  x = \"1 2\"  y=\"\" z>", "S[]a x=1 2 y= z=\ntruncated"},
        {"<a x=\"1\" x=\"2\"/>", "S[]a x=2 x=2\nE[a]a\nend"},
        {"<a t=\"x=y\" u=\"<&amp;>\"/>", "S[]a t=x=y u=<&>\nE[a]a\nend"},
        // Comments: skipped; one without a space after "!--" is a start tag.
        {"<!-- note --><a/><!--\tsecond\n-->", "S[]a\nE[a]a\nend"},
        {"<!--x--><a/>", "S[]!--x--\nS[!--x--]a\nE[!--x--/a]a\ntruncated"},
        // Entities: one pass, unknown names become a lone '&'.
        {"<a t=\"&lt;&amp;&gt;&quot;&apos;&nbsp;&cr;&bogus;&#65;\">a&amp;lt;b&c&d;e &x</a>",
         "S[]a t=<&>\"' \n&&\nT[a]a&lt;b&e &x\nE[a]a\nend"},
        // Only the double quote delimits; an unbalanced one in text runs across tags.
        {"<a>say \"hi</a><b>\" done</b>",
         "S[]a\nT[a]say \"hi</a><b>\" done\nerror End 'b' Doesn't Match Start 'a' on line 1"},
        // Errors, with the line where reading stopped.
        {"<a>\n<b>\n</a>", "S[]a\nS[a]b\nerror End 'a' Doesn't Match Start 'b' on line 3"},
        {"\n</a>", "error Unexpected End on line 2"},
        {"<a>>", "S[]a\nerror Unexpected '>' on line 1"},
        {"<a <b>", "error Unexpected '<' on line 1"},
        {"<a>\n\x01</a>", "S[]a\nerror Illegal Character on line 2"},
        {"<a x=\"\x01\"/>", "S[]a x=\x01\nE[a]a\nend"},
        {"<a", "error Unexpected End of File on line 1"},
        {"<a>text", "S[]a\nerror Unexpected End of File on line 1"},
        {"<!-- open", "error Unexpected End of File on line 1"},
        {"<?pi", "error Unexpected End of File on line 1"},
        // A quote left open runs to the end: the line where it opened is the one reported.
        {"<a>\n<b x=\"1\n/>\n</a>\n", "S[]a\nerror Unexpected End of File on line 2"},
        {"<a>\nsay \"hi\n</a>\n<b/>\n", "S[]a\nerror Unexpected End of File on line 2"},
        // Input that ends inside open elements is no error, but is reported as cut short.
        {"<a><b></b>\n", "S[]a\nS[a]b\nE[a/b]b\ntruncated"},
        {"", "end"},
        {"  \n\t ", "end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Items(c.xml), c.items) << c.xml;
}

TEST(XMLParser, ReturnsCommentsOnRequest) {
    EXPECT_EQ(Items("<!-- note --><a/>", true), "C[]!--|note \nS[]a\nE[a]a\nend");
}

TEST(XMLParser, DecodesSignaturesIntoCodePageText) {
    // UTF-8: e-acute and the euro sign become their Windows-1252 bytes.
    EXPECT_EQ(Items("\xEF\xBB\xBF<a t=\"\xC3\xA9\">\xE2\x82\xAC</a>"), "S[]a t=\xE9\nT[a]\x80\nE[a]a\nend");
    EXPECT_EQ(Items(std::string("\xFF\xFE<\0a\0/\0>\0", 10)), "S[]a\nE[a]a\nend");
    EXPECT_EQ(Items("\xEF\xBB\xBF<a>\xC0\x80</a>"), "S[]a\nerror Illegal Character on line 1");
}

TEST(XMLParser, WhiteSpaceDoesNotDependOnTheLocale) {
    // U+3000 is white space to iswspace in UTF-8 locales; the reader does not follow them.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(Items("\xEF\xBB\xBF<?a\xE3\x80\x80"
                    "b c?>"),
              "I[]a?b| c\nend");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(XMLParser, ResetForgetsOpenElements) {
    const std::string path = MakeTestFolder("xmlreset") + "/r.xml";
    ASSERT_TRUE(WriteTestFile(path, "<a><b>"));
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(path));
    XMLElement e;
    EXPECT_TRUE(parser.NextElement(&e));
    EXPECT_TRUE(parser.NextElement(&e));
    EXPECT_EQ(parser.GetSection(), "a/b");
    parser.Reset();
    EXPECT_EQ(parser.GetSection(), "");
    EXPECT_FALSE(parser.NextElement(&e));
    EXPECT_FALSE(parser.EndedInsideElement());
}

TEST(XMLParser, CopiedElementsKeepTheirOwnAttributeOrder) {
    const std::string path = MakeTestFolder("xmlcopy") + "/c.xml";
    ASSERT_TRUE(WriteTestFile(path, "<a y=\"1\" x=\"2\"/>"));
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(path));
    XMLElement e;
    ASSERT_TRUE(parser.NextElement(&e));
    XMLElement copy = e;
    ASSERT_TRUE(parser.NextElement(&e)); // refills the original
    ASSERT_EQ(copy.mAttributeOrder.size(), 2u);
    EXPECT_EQ(copy.mAttributeOrder[0], &*copy.mAttributes.find("y"));
    EXPECT_EQ(copy.mAttributeOrder[1]->second, "2");
}

TEST(XMLEntities, EncodeAndDecode) {
    struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"plain", "plain"},
        {"a<b>&\"c'\n", "a&lt;b&gt;&amp;&quot;c&apos;&cr;"},
        {"one two   three ", "one two &nbsp;&nbsp;three "},
        {"  ", " &nbsp;"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeXmlEntities(c.text), c.encoded) << c.text;
        EXPECT_EQ(DecodeXmlEntities(c.encoded), c.text) << c.encoded;
    }
    EXPECT_EQ(DecodeXmlEntities("a&b;c"), "a&c");
    EXPECT_EQ(DecodeXmlEntities("&#38;&amp;amp;"), "&&amp;");
    EXPECT_EQ(DecodeXmlEntities("x&"), "x&");
    EXPECT_EQ(DecodeXmlEntitiesWide(L"&lt;\u20AC&gt;&zz;"), L"<\u20AC>&");
}
