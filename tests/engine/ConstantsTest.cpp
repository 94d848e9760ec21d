/*
 * Constructing a Constants reads properties/constants.xml from the working directory into three
 * global tables, for integers, reals and colours. Sound, voice and music elements become integers
 * through a lookup function that can be set or left out. Construction adds to what the tables
 * hold, while Reload replaces their contents and keeps them when the file is broken or gone. The
 * tables outlive a test, so each test clears them before it reads.
 */
#include "engine/Constants.h"

#include "tests/support/TestEnv.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

void ClearConstants() {
    gIntConstants.clear();
    gRealConstants.clear();
    gColorConstants.clear();
}

// Reads the given constants.xml (none when the text is empty) from a folder of the test.
void ReadConstants(const std::string& test, const std::string& xml) {
    // An ASSERT in this helper leaves only the helper, not the calling test, and needs its void
    // return type.
    const std::string folder = MakeTestFolder(test);
    if (!xml.empty()) {
        ASSERT_TRUE(WriteTestFile(folder + "/properties/constants.xml", xml));
    }
    InFolder in(folder);
    Constants constants;
}

// Each kind answers with its own number, so "intro" read as 5 for a voice and 7 for music shows
// that the right kind was passed.
int FakeAssetId(Constants::AssetKind kind, const std::string& name) {
    if (name != "door" && name != "intro") return 0; // undeclared
    switch (kind) {
    case Constants::AssetKind::Sound:
        return 3;
    case Constants::AssetKind::Voice:
        return 5;
    case Constants::AssetKind::Music:
        return 7;
    }
    return 0;
}

// Covers the edge cases of each kind: hex in both spellings, a number with trailing letters,
// missing attributes, repeated tags, an element kind that is not read and an asset the lookup
// doesn't know.
const char* const kConstantsXml = R"(<?xml version="1.0"?>
<constants>
  <int tag="count" value="12"/>
  <int tag="mask" value="0x1F"/>
  <int tag="upper-hex" value="0XfF"/>
  <int tag="offset" value="-40"/>
  <int tag="junk" value="7px"/>
  <int tag="empty"/>
  <real tag="button_fade_in" value="0.25"/>
  <real tag="speed" value="-1.5"/>
  <color tag="red" red="255"/>
  <color tag="shade" red="10" green="20" blue="30" alpha="128"/>
  <color tag="none"/>
  <int tag="twice" value="1"/>
  <int tag="twice" value="2"/>
  <color tag="twice-colour" blue="9"/>
  <color tag="twice-colour" green="8"/>
  <string tag="ignored" value="5"/>
  <sound tag="door-sound" value="door"/>
  <voice tag="intro-voice" value="intro"/>
  <music tag="intro-music" value="intro"/>
  <sound tag="missing-sound" value="nothing"/>
</constants>
)";

} // namespace

TEST(Constants, ReadsEveryKindWithItsDefaultsAndTheLaterValueOfATag) {
    ClearConstants();
    // Must be set before the read, because the ids are resolved while the elements are read and
    // stored as plain integers.
    Constants::SetAssetIdLookup(FakeAssetId);
    ReadConstants("constants-kinds", kConstantsXml);
    // The lookup is global as well; the next test relies on there being none.
    Constants::SetAssetIdLookup(nullptr);

    // "7px" gives 7, the digits before the letters, and a missing value gives 0. Comparing the
    // whole map also shows that the string element left no entry.
    const std::map<std::string, int> ints = {
        {"count", 12},      {"mask", 31},       {"upper-hex", 255},   {"offset", -40},
        {"junk", 7},        {"empty", 0},       {"twice", 2},         {"door-sound", 3},
        {"intro-voice", 5}, {"intro-music", 7}, {"missing-sound", 0},
    };
    EXPECT_EQ(gIntConstants, ints);
    const std::map<std::string, float> reals = {{"button_fade_in", 0.25f}, {"speed", -1.5f}};
    EXPECT_EQ(gRealConstants, reals);
    // Missing channels read as 0 and a missing alpha as 255. The second "twice-colour" replaces
    // the first whole: its blue is 0, not the earlier 9.
    const std::map<std::string, Color> colours = {
        {"red", Color(255, 0, 0, 255)},
        {"shade", Color(10, 20, 30, 128)},
        {"none", Color(0, 0, 0, 255)},
        {"twice-colour", Color(0, 8, 0, 255)},
    };
    EXPECT_EQ(gColorConstants, colours);
    ClearConstants();
}

// The tags are still entered, with the value 0, rather than left out.
TEST(Constants, AssetElementsReadAsUndeclaredWithoutALookup) {
    ClearConstants();
    ReadConstants("constants-no-lookup",
                  "<constants><sound tag=\"s\" value=\"door\"/>"
                  "<voice tag=\"v\" value=\"intro\"/><music tag=\"m\" value=\"intro\"/>"
                  "</constants>");
    const std::map<std::string, int> ints = {{"s", 0}, {"v", 0}, {"m", 0}};
    EXPECT_EQ(gIntConstants, ints);
    ClearConstants();
}

TEST(Constants, AMissingFileLeavesTheTablesEmpty) {
    ClearConstants();
    ReadConstants("constants-missing", "");
    EXPECT_TRUE(gIntConstants.empty());
    EXPECT_TRUE(gRealConstants.empty());
    EXPECT_TRUE(gColorConstants.empty());
}

// This is a second construction, not Reload: "a" is absent from the second file and keeps its 1,
// while "b" goes from 2 to 20.
TEST(Constants, AReloadAddsToTheTablesAndItsValuesWin) {
    ClearConstants();
    ReadConstants("constants-first", "<constants><int tag=\"a\" value=\"1\"/><int tag=\"b\" value=\"2\"/>"
                                     "<real tag=\"r\" value=\"1.0\"/></constants>");
    ReadConstants("constants-reload",
                  "<constants><int tag=\"b\" value=\"20\"/><real tag=\"r\" value=\"3.5\"/>"
                  "</constants>");
    const std::map<std::string, int> ints = {{"a", 1}, {"b", 20}};
    EXPECT_EQ(gIntConstants, ints);
    EXPECT_EQ(GetConstantReal("r"), 3.5f);
    ClearConstants();
}

// A lookup enters nothing, so the main thread never writes to a table the loading thread
// is filling.
TEST(Constants, AnUndeclaredTagReadsAsZeroAndIsNotEntered) {
    ClearConstants();
    ReadConstants("constants-lookup", "<constants><int tag=\"logging\" value=\"1\"/>"
                                      "<real tag=\"dialog_fade_speed\" value=\"0.05\"/></constants>");
    EXPECT_EQ(GetConstantInt("logging"), 1);
    EXPECT_EQ(GetConstantReal("dialog_fade_speed"), 0.05f);

    EXPECT_EQ(GetConstantInt("opacity_threshold"), 0);
    EXPECT_EQ(GetConstantReal("button_fade_out"), 0.0f);
    // The kinds are apart: an integer tag is no real.
    EXPECT_EQ(GetConstantReal("logging"), 0.0f);
    // Comparing whole tables after the failed lookups catches a lookup through operator[], which
    // would have entered "opacity_threshold" as 0.
    EXPECT_EQ(gIntConstants, (std::map<std::string, int>{{"logging", 1}}));
    EXPECT_EQ(gRealConstants, (std::map<std::string, float>{{"dialog_fade_speed", 0.05f}}));
    ClearConstants();
}

TEST(Constants, AReloadReplacesTheTablesAndABrokenFileKeepsThem) {
    ClearConstants();
    const std::string folder = MakeTestFolder("constants-reload");
    const std::string file = folder + "/properties/constants.xml";
    ASSERT_TRUE(WriteTestFile(file, R"(<constants><int tag="kept" value="1"/><int tag="dropped" value="2"/>
        <real tag="speed" value="0.5"/><color tag="tint" red="9"/></constants>)"));
    // Stays in force to the end of the test, since each Reload looks for the file from the working
    // directory.
    InFolder in(folder);
    { Constants constants; }

    // The new file lacks "dropped", "speed" and "tint", so after the reload two of the tables must
    // be empty, not merely updated.
    ASSERT_TRUE(WriteTestFile(
        file, R"(<constants><int tag="kept" value="10"/><int tag="new" value="3"/></constants>)"));
    Constants::Reload();
    EXPECT_EQ(gIntConstants, (std::map<std::string, int>{{"kept", 10}, {"new", 3}}));
    EXPECT_TRUE(gRealConstants.empty());
    EXPECT_TRUE(gColorConstants.empty());

    const std::map<std::string, int> before = gIntConstants;
    // One file breaks off inside a tag, one lacks the closing root tag and one is empty. The first
    // two carry a readable 99 for "kept" ahead of the break; the table staying at 10 shows that
    // nothing is taken from a file that fails later on.
    for (const char* broken : {R"(<constants><int tag="kept" value="99"/><int tag=)",
                               R"(<constants><int tag="kept" value="99"/>)", ""}) {
        SCOPED_TRACE(broken);
        ASSERT_TRUE(WriteTestFile(file, broken));
        testing::internal::CaptureStderr(); // the reader's error box
        Constants::Reload();
        // Ends the capture and drops the text; each round needs this before it can start another.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(gIntConstants, before);
    }
    // A missing file counts like a broken one: Reload keeps the values it had.
    std::filesystem::remove(file);
    Constants::Reload();
    EXPECT_EQ(gIntConstants, before);
    ClearConstants();
}
