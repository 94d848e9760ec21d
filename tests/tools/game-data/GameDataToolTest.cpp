#include "tests/support/RunTool.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

RunResult RunGameData(const std::vector<std::string>& args) {
    return RunTool(std::string(BW_TOOLS_DIR) + "/game-data", args);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int CountPrefixed(const std::vector<std::string>& lines, const std::string& prefix) {
    int count = 0;
    for (const std::string& line : lines)
        count += line.rfind(prefix, 0) == 0;
    return count;
}

} // namespace

TEST(GameDataTool, TheSampleGameLoadsWithCountsThatFillTheLoadingBarExactly) {
    const RunResult run = RunGameData({std::string(BW_SOURCE_DIR) + "/content/data"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);

    // Each file's "count" is its number of scene elements.
    std::smatch steps;
    ASSERT_TRUE(std::regex_search(
        run.out, steps,
        std::regex(R"(loading steps (\d+) \(scenes (\d+), hidden-object (\d+), minigames (\d+), 4 more\))")));
    EXPECT_EQ(std::stoi(steps[2]), CountPrefixed(lines, "  scene \""));
    EXPECT_EQ(std::stoi(steps[3]), CountPrefixed(lines, "  picture "));
    EXPECT_EQ(std::stoi(steps[4]), CountPrefixed(lines, "  minigame \""));

    // A new player starts in the first scene; the menus and the map have theirs.
    const auto firstScene = std::find_if(lines.begin(), lines.end(),
                                         [](const std::string& l) { return l.rfind("  scene \"", 0) == 0; });
    ASSERT_NE(firstScene, lines.end());
    EXPECT_EQ(*firstScene, "  scene \"harbour\"");
    EXPECT_EQ(CountPrefixed(lines, "  scene \"main_menu\""), 1);
    EXPECT_EQ(CountPrefixed(lines, "  scene \"map\""), 1);
    // Every action type has an example.
    for (int type = 0; type <= 11; ++type)
        EXPECT_NE(run.out.find(" action-type=" + std::to_string(type) + " "), std::string::npos) << type;
    // The extras file replaces one text.
    EXPECT_NE(run.out.find("  \"objective\" \"Find these things\"\n"), std::string::npos);
}

TEST(GameDataTool, AMalformedFileGivesItsErrorWithTheLineAndAFailingExit) {
    const std::string folder = MakeTestFolder("game-data-malformed");
    ASSERT_TRUE(
        WriteTestFile(folder + "/properties/scenes.xml",
                      "<scenes count=\"2\">\n<scene name=\"kept\"/>\n<scene name=\"bad\"></scenes>\n"));
    const RunResult run = RunGameData({folder});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "End 'scenes' Doesn't Match Start 'scene' on Line 3 in File 'properties/scenes.xml'\n");
    EXPECT_NE(run.out.find("  scene \"kept\"\n"), std::string::npos);
    EXPECT_NE(run.out.find("loading steps 6 (scenes 2, hidden-object 0, minigames 0, 4 more)"),
              std::string::npos);

    EXPECT_EQ(RunGameData({folder + "/absent"}).status, 2);
    EXPECT_EQ(RunGameData({}).status, 2);
}

TEST(GameDataTool, ProfilesAreWrittenBackAsASaveWouldWriteThem) {
    const std::string folder = MakeTestFolder("game-data-profiles");
    const std::string file = folder + "/profiles.xml";
    ASSERT_TRUE(WriteTestFile(
        file, "<profiles selected=\"0\" screensaver=\"a&amp;b\">\n  <profile name=\"Ann/\" x=\"1\">"
              "<state expert=\"1\"/></profile></profiles>"));
    const RunResult run = RunGameData({"--profiles", file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("<profiles selected=\"0\" screensaver=\"a&amp;b\" screensaver-music=\"0\">"
                            "<profile name=\"Ann/\" end=\"\"><state beat=\"0\" expert=\"1\" best-time=\"0\" "
                            "walkthrough-page=\"0\" ",
                            0),
              0u)
        << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 12), "\n</profiles>");

    ASSERT_TRUE(WriteTestFile(file, run.out));
    EXPECT_EQ(RunGameData({"--profiles", file}).out, run.out);

    ASSERT_TRUE(WriteTestFile(file, "<profiles>\n<profile name=\"a\">\n</state>"));
    const RunResult damaged = RunGameData({"--profiles", file});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err, "End 'state' Doesn't Match Start 'profile' on Line 3 in File '" + file + "'\n");
}
