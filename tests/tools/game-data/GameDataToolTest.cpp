#include "tests/support/RunTool.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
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
    // The files it lacks are named too.
    EXPECT_EQ(run.err, "End 'scenes' Doesn't Match Start 'scene' on Line 3 in File 'properties/scenes.xml'\n"
                       "properties/animations.xml: the file is missing\n"
                       "properties/game.xml: the file is missing\n"
                       "properties/hiddenobject.xml: the file is missing\n"
                       "properties/minigames.xml: the file is missing\n"
                       "properties/minigame-scripts.xml: the file is missing\n"
                       "properties/localization.xml: the file is missing\n");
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

    const RunResult missing = RunGameData({"--profiles", folder + "/none.xml"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, folder + "/none.xml: the file is missing\n");
    EXPECT_EQ(missing.out, "");
}

namespace {

// A copy of the sample content's data files (not its pictures and sounds) in a fresh folder.
// A copy of the game data the fault table was written against: a frozen copy of the sample
// content, so the sample game can grow without moving the table's lines.
std::string CopySampleData(const std::string& test) {
    namespace fs = std::filesystem;
    const std::string folder = MakeTestFolder(test);
    const fs::path sample = fs::path(BW_SOURCE_DIR) / "tests" / "tools" / "game-data" / "fixture";
    fs::copy(sample / "properties", fs::path(folder) / "properties");
    fs::copy_file(sample / "localization-extras.xml", fs::path(folder) / "localization-extras.xml");
    return folder;
}

// Replaces the first occurrence of from in the file; false when it is not there.
bool ReplaceInFile(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = ReadTestFile(path);
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return WriteTestFile(path, text);
}

} // namespace

// Each copy of the sample content has one fault, and the tool names it in one line and fails.
TEST(GameDataTool, EachFaultOfABrokenCopyIsOneLineWithItsFileAndName) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        const char* file; // below properties/
        // from is replaced by to; without to the file ends right after from; without from the
        // file is removed, and without file the folder.
        const char* from;
        const char* to;
        const char* line;
    } cases[] = {
        {"missing-file", "game.xml", nullptr, nullptr, "properties/game.xml: the file is missing"},
        {"missing-include", "showcase.xml", nullptr, nullptr, "properties/showcase.xml: the file is missing"},
        {"no-properties", nullptr, nullptr, nullptr, "properties/: the folder is missing"},
        {"cut", "scenes.xml", "  <scene name=\"map\">", nullptr,
         "properties/scenes.xml: the file ends inside the element \"scene\""},
        {"state-minigame", "scenes.xml", "minigame=\"cellar_runes\"", "minigame=\"cellar_rune\"",
         "properties/scenes.xml: scene \"cellar\", scene-state \"dark\": \"cellar_rune\" is no minigame"},
        {"no-script", "minigame-scripts.xml", "<minigame name=\"last_door\"", "<minigame name=\"last_doors\"",
         "properties/minigames.xml: minigame \"last_door\": minigame-scripts.xml holds no script of its "
         "name"},
        {"next-minigame", "minigames.xml", "next-minigame=\"signal_lamp_first\"",
         "next-minigame=\"signal_lamp_1st\"",
         "properties/minigames.xml: minigame \"signal_lamp_second\": the next-minigame \"signal_lamp_1st\" "
         "is "
         "no minigame"},
        {"type", "minigames.xml", "minigame=\"throne-door\"", "minigame=\"throne_door\"",
         "properties/minigames.xml: minigame \"last_door\": \"throne_door\" is no minigame type"},
        {"scene-action", "scenes.xml", "action=\"cottage\" action-type=\"0\"",
         "action=\"cotage\" action-type=\"0\"",
         "properties/scenes.xml: scene \"harbour\", object \"ferry\", state \"mended\": action-type 0: "
         "\"cotage\" is no scene"},
        {"character", "scenes.xml", "character=\"3\"", "character=\"4\"",
         "properties/scenes.xml: scene \"harbour\", trigger \"quay_nets\", state \"tangled\": action-type 3: "
         "the character 4 is not one of the 4 of game.xml"},
        {"recipe", "game.xml", "<construct name=\"wick\"/>", "<construct name=\"wicks\"/>",
         "properties/game.xml: item \"lamp\": the recipe part \"wicks\" is no item"},
        {"activation", "hiddenobject.xml", "activation-item=\"magnifier\"",
         "activation-item=\"magnifying_glass\"",
         "properties/hiddenobject.xml: scene-instance \"attic_search\": the activation-item "
         "\"magnifying_glass\" "
         "is no item"},
        {"count", "minigames.xml", "<scenes count=\"5\">", "<scenes count=\"6\">",
         "properties/minigames.xml: \"count\" is 6, but the file holds 5 \"scene\" elements"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = CopySampleData(std::string("game-data-fault-") + c.name);
        if (c.file == nullptr) {
            fs::remove_all(folder + "/properties");
        } else if (c.from == nullptr) {
            ASSERT_TRUE(fs::remove(folder + "/properties/" + c.file));
        } else if (c.to == nullptr) {
            const std::string path = folder + "/properties/" + c.file;
            const std::string text = ReadTestFile(path);
            ASSERT_NE(text.find(c.from), std::string::npos);
            ASSERT_TRUE(WriteTestFile(path, text.substr(0, text.find(c.from) + std::string(c.from).size())));
        } else {
            ASSERT_TRUE(ReplaceInFile(folder + "/properties/" + c.file, c.from, c.to));
        }
        const RunResult run = RunGameData({folder});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string(c.line) + "\n");
    }
}
