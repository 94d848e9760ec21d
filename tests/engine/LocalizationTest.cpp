/*
 * Checks how localization XML turns into entries of the global text table, and how the two text
 * helpers rewrite strings. The reading tests write a localization.xml below a test folder, enter
 * that folder and build a reader whose constructor does the load, so the results are looked up in
 * gLocalizedTexts after the reader is gone. The tests share that table, so each one that reads
 * clears it first. The helper tests need no file and run through tables of cases.
 */
#include "engine/Localization.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// The game's reader, reduced to what the engine gives it: it names the file and loads it.
class GameLocalization : public Localization {
public:
    explicit GameLocalization(const std::string& fileName) { LoadFile(fileName); }
};

// An empty xml writes no file, which is how a test asks for the missing-file case. ASSERT_TRUE
// returns from this function alone, so after a failed write the calling test still goes on to its
// own checks.
void ReadLocalization(const std::string& test, const std::string& xml) {
    const std::string folder = MakeTestFolder(test);
    if (!xml.empty()) {
        ASSERT_TRUE(WriteTestFile(folder + "/properties/localization.xml", xml));
    }
    InFolder in(folder);
    GameLocalization reader("localization.xml");
}

} // namespace

TEST(Localization, AttributePairAndContentFormsWithLineBreaks) {
    gLocalizedTexts.clear();
    ReadLocalization("localization-forms", R"(<?xml version="1.0"?>
<localization>
  <id tag="paused" value="Paused"/>
  <id tag="welcome" value="Hello,[br]traveller"/>
  <pair tag="quit" title="Quit?" text="Leave the game[br]now?"/>
  <quit_confirm>Yes[br]please</quit_confirm>
  <quit_cancel>No</quit_cancel>
  <id tag="twice" value="first"/>
  <twice>second</twice>
  <pair tag="help" title="Help" text="old"/>
  <id tag="help_text" value="new"/>
  <entity>Fish &amp; chips</entity>
</localization>
)");
    // A later entry wins whatever its form: "twice" is first set by an id and then by element
    // content, and the id for "help_text" replaces just that half of the "help" pair. Comparing
    // whole maps also catches extra keys, such as one for the root element.
    const std::map<std::string, std::string> texts = {
        {"paused", "Paused"},
        {"welcome", "Hello,\ntraveller"},
        {"quit_title", "Quit?"},
        {"quit_text", "Leave the game\nnow?"},
        {"quit_confirm", "Yes\nplease"},
        {"quit_cancel", "No"},
        {"twice", "second"},
        {"help_title", "Help"},
        {"help_text", "new"},
        {"entity", "Fish & chips"},
    };
    EXPECT_EQ(gLocalizedTexts, texts);
    gLocalizedTexts.clear();
}

TEST(Localization, AMissingKeyReadsAsEmptyAndIsNotEntered) {
    gLocalizedTexts.clear();
    ReadLocalization("localization-missing-key", "<localization><id tag=\"a\" value=\"A\"/></localization>");
    EXPECT_EQ(GetLocalizedString("a"), "A");
    // The lookup comes before the map comparison, so an entry made by the lookup, as std::map's
    // operator[] would make one, would show as a second key.
    EXPECT_EQ(GetLocalizedString("notice_title"), "");
    EXPECT_EQ(gLocalizedTexts, (std::map<std::string, std::string>{{"a", "A"}}));
    gLocalizedTexts.clear();
}

TEST(Localization, AMissingFileLeavesTheTableEmpty) {
    gLocalizedTexts.clear();
    ReadLocalization("localization-missing-file", "");
    EXPECT_TRUE(gLocalizedTexts.empty());
}

TEST(Localization, ConvertLineBreaks) {
    // The tag counts only when whole and in lower case; an unclosed or upper-case one stays as it
    // is.
    const struct {
        const char* text;
        const char* converted;
    } cases[] = {
        {"A[br]B", "A\nB"}, {"[br][br]", "\n\n"}, {"[br", "[br"}, {"[BR]", "[BR]"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertLineBreaks(c.text), c.converted) << c.text;
}

TEST(Localization, ReplaceAllEndsAndReplacesEveryOccurrenceOnce) {
    // Matches are taken from the left without overlap: in "aaa" the first two letters become "b"
    // and the last stays, giving "ba". An empty from changes nothing.
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* replaced;
    } cases[] = {
        {"Hello [player]!", "[player]", "Ann", "Hello Ann!"},
        {"[player], [player]", "[player]", "Bo", "Bo, Bo"},
        {"nothing here", "[player]", "Bo", "nothing here"},
        {"a-b-c", "-", "", "abc"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"aaa", "aa", "b", "ba"},
        // A to that holds from is not searched again.
        {"Hi [player]", "[player]", "[player] the Brave", "Hi [player] the Brave"},
        {"aa", "a", "aa", "aaaa"},
        {"x", "x", "x", "x"},
        // Nor is a from that a to makes with the text before it, which would grow without end.
        {"aab", "ab", "bbaa", "abbaa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.replaced) << c.text << " / " << c.from << " / " << c.to;
}
