/*
 * Runs the built game-data tool as a child process and compares its exit status, standard output
 * and standard error with what is expected. The tests cover a plain run that lists a game's data,
 * the rewriting of a profiles file, and the stricter content check. The fault tests work from
 * tables: a row makes one edit to a new copy of a small fixture, runs the tool on it and expects
 * one exact line of error, or none where the edit is harmless. Status 1 stands for a fault in the
 * data, and status 2 for a call the tool cannot act on.
 */
#include "tests/support/RunTool.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

// BW_TOOLS_DIR must be defined as a string when this is compiled. The arguments reach the tool as
// they are, without a shell, so paths and rule names need no quoting.
RunResult RunGameData(const std::vector<std::string>& args) {
    return RunTool(std::string(BW_TOOLS_DIR) + "/game-data", args);
}

// The newline that ends the text adds no empty last line: "a\nb\n" gives "a" and "b", and an empty
// text gives no lines at all.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A search backwards from position 0 can only match at the start of the line, so the prefix has to
// include the indentation. The comparison adds 1 for a match and 0 otherwise.
int CountPrefixed(const std::vector<std::string>& lines, const std::string& prefix) {
    int count = 0;
    for (const std::string& line : lines)
        count += line.rfind(prefix, 0) == 0;
    return count;
}

} // namespace

// Uses the real content, not a fixture, so a change to that content can fail here. The counts are
// compared with the tool's own listing, which lets the content grow without new numbers in the
// test.
TEST(GameDataTool, TheSampleGameLoadsWithCountsThatFillTheLoadingBarExactly) {
    const RunResult run = RunGameData({std::string(BW_SOURCE_DIR) + "/content/data"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A successful run has to be silent on standard error; a mere warning with status 0 would fail
    // here too.
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);

    // Each file's "count" is its number of scene elements.
    std::smatch steps;
    // Group 1 is the total, and groups 2 to 4 are the scenes, the hidden-object pictures and the
    // minigames. The matches point into run.out, so that string has to stay alive and unchanged
    // while they are read. The assertion stops the test before a group that did not match is
    // turned into a number.
    ASSERT_TRUE(std::regex_search(
        run.out, steps,
        std::regex(R"(loading steps (\d+) \(scenes (\d+), hidden-object (\d+), minigames (\d+), 4 more\))")));
    // The two leading spaces and the opening quote keep the summary line, which also has the word
    // "scenes", out of the count.
    EXPECT_EQ(std::stoi(steps[2]), CountPrefixed(lines, "  scene \""));
    EXPECT_EQ(std::stoi(steps[3]), CountPrefixed(lines, "  picture "));
    EXPECT_EQ(std::stoi(steps[4]), CountPrefixed(lines, "  minigame \""));

    // A new player starts in the first scene; the menus and the map have theirs.
    const auto firstScene = std::find_if(lines.begin(), lines.end(),
                                         [](const std::string& l) { return l.rfind("  scene \"", 0) == 0; });
    // The iterator may only be read once it is known not to be the end, hence an assertion that
    // stops the test.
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

// Covers two things at once: a file that breaks off in a syntax error still yields what was read
// before it, and the other files are still looked for afterwards.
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
    // The scene before the error is still listed. The files that are missing count as nothing, so
    // the steps are 2 + 0 + 0 + 4 = 6.
    EXPECT_NE(run.out.find("  scene \"kept\"\n"), std::string::npos);
    EXPECT_NE(run.out.find("loading steps 6 (scenes 2, hidden-object 0, minigames 0, 4 more)"),
              std::string::npos);

    // A folder that does not exist and a call without arguments give 2, which keeps them apart
    // from the 1 for data that was found but is faulty.
    EXPECT_EQ(RunGameData({folder + "/absent"}).status, 2);
    EXPECT_EQ(RunGameData({}).status, 2);
}

// With --profiles the tool reads one profiles file and prints it in the form of a save. The test
// checks the added defaults, then that a second pass changes nothing, then the two ways the
// reading can fail.
TEST(GameDataTool, ProfilesAreWrittenBackAsASaveWouldWriteThem) {
    const std::string folder = MakeTestFolder("game-data-profiles");
    const std::string file = folder + "/profiles.xml";
    // The input is sparse on purpose. It has an escaped ampersand, a name that ends in a slash
    // just before its closing quote, an attribute "x" that the expected output does not have, and
    // a state with one attribute only.
    ASSERT_TRUE(WriteTestFile(
        file, "<profiles selected=\"0\" screensaver=\"a&amp;b\">\n  <profile name=\"Ann/\" x=\"1\">"
              "<state expert=\"1\"/></profile></profiles>"));
    const RunResult run = RunGameData({"--profiles", file});
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the start of the output is compared. The missing attributes appear with their defaults,
    // such as beat="0" and an empty end, the attribute "x" is gone, and the ampersand is escaped
    // again.
    EXPECT_EQ(run.out.rfind("<profiles selected=\"0\" screensaver=\"a&amp;b\" screensaver-music=\"0\">"
                            "<profile name=\"Ann/\" end=\"\"><state beat=\"0\" expert=\"1\" best-time=\"0\" "
                            "walkthrough-page=\"0\" ",
                            0),
              0u)
        << run.out;
    // Twelve characters are the newline and the eleven of the closing tag, so this also shows that
    // no newline follows the tag.
    EXPECT_EQ(run.out.substr(run.out.size() - 12), "\n</profiles>");

    // The tool's own output goes back in as the input. It must come out byte for byte the same, or
    // each load and save would alter the file a little further.
    ASSERT_TRUE(WriteTestFile(file, run.out));
    EXPECT_EQ(RunGameData({"--profiles", file}).out, run.out);

    // The wrong closing tag is on the third line, as the error says. The file is named by the path
    // given on the command line, not by a path below "properties/".
    ASSERT_TRUE(WriteTestFile(file, "<profiles>\n<profile name=\"a\">\n</state>"));
    const RunResult damaged = RunGameData({"--profiles", file});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err, "End 'state' Doesn't Match Start 'profile' on Line 3 in File '" + file + "'\n");

    // A missing profiles file is a fault of the data with status 1, unlike a missing game folder,
    // which gives 2. Nothing is printed in its place, so an empty output is not mistaken for an
    // empty set of profiles.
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
    // The folder has to be fresh, because these copies throw when a target file already exists.
    // Without the recursive option only the files directly in "properties" are copied, not those
    // in folders below it. The extras file belongs beside "properties", not in it.
    const std::string folder = MakeTestFolder(test);
    const fs::path sample = fs::path(BW_SOURCE_DIR) / "tests" / "tools" / "game-data" / "fixture";
    fs::copy(sample / "properties", fs::path(folder) / "properties");
    fs::copy_file(sample / "localization-extras.xml", fs::path(folder) / "localization-extras.xml");
    return folder;
}

// Replaces the first occurrence of from in the file; false when it is not there.
bool ReplaceInFile(const std::string& path, const std::string& from, const std::string& to) {
    // A file that cannot be read comes back empty, so it ends in the same false as a text that is
    // not there. Callers assert the result; otherwise a row whose text has left the fixture would
    // run the tool on an unbroken copy.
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
    // The pointers that are null choose the kind of damage, as the loop below tells them apart.
    // Most rows misspell one name, so that a reference no longer finds its target. The numbers sit
    // right at the edge: characters count from 0, so with 4 of them 3 is valid and 4 is the first
    // that is not, and a count of 6 stands against 5 elements.
    const struct {
        const char* name;
        const char* file; // below properties/
        // from is replaced by to; without to the file ends right after from; without from the
        // file is removed, and without file the folder.
        const char* from;
        const char* to;
        // Without its newline, which the comparison adds. It is the whole of the expected error
        // output, so a fault must not bring further messages with it: with game.xml gone, the
        // items and characters that other files refer to are not reported one by one.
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
    // The order of the tests matters: a null file must be caught before its name is joined to a
    // path, and a null from before it is searched for. Each row has its own folder, so no damage
    // carries over to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = CopySampleData(std::string("game-data-fault-") + c.name);
        if (c.file == nullptr) {
            fs::remove_all(folder + "/properties");
        } else if (c.from == nullptr) {
            // The removal returns false when there was no such file, so a row that names a file
            // the fixture lacks fails here and not later with a puzzling message.
            ASSERT_TRUE(fs::remove(folder + "/properties/" + c.file));
        } else if (c.to == nullptr) {
            const std::string path = folder + "/properties/" + c.file;
            const std::string text = ReadTestFile(path);
            ASSERT_NE(text.find(c.from), std::string::npos);
            // Keeps everything up to and including from. In the row "cut" the file ends right
            // after the opening tag of the scene "map", so both that scene and the list around it
            // are open, and the error names the inner one.
            ASSERT_TRUE(WriteTestFile(path, text.substr(0, text.find(c.from) + std::string(c.from).size())));
        } else {
            ASSERT_TRUE(ReplaceInFile(folder + "/properties/" + c.file, c.from, c.to));
        }
        const RunResult run = RunGameData({folder});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string(c.line) + "\n");
    }
}

// With --check the tool prints no listing, so content that passes leaves both outputs empty.
// Standard error is compared first, so that a failure shows the reported fault before the bare
// status.
TEST(GameDataTool, TheSampleContentPassesTheContentCheck) {
    const RunResult run = RunGameData({"--check", std::string(BW_SOURCE_DIR) + "/content/data"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

namespace {

// The least content that passes the check, in a fresh folder.
std::string CopyCheckFixture(const std::string& test) {
    namespace fs = std::filesystem;
    // Only "properties" is copied, without pictures or an extras file. The picture faults in the
    // table below are therefore made by editing the names and the cel grid in assets.xml.
    const std::string folder = MakeTestFolder(test);
    fs::copy(fs::path(BW_SOURCE_DIR) / "tests" / "tools" / "game-data" / "check-fixture" / "properties",
             fs::path(folder) / "properties");
    return folder;
}

} // namespace

// Each copy has one name the code asks for missing, or one wait that data leaves hanging; the
// check names it in one line and fails.
TEST(GameDataTool, TheContentCheckNamesEachMissingNameAndSoftLock) {
    // The untouched fixture has to pass first. If it had a fault of its own, that line would turn
    // up in every row below, and this run shows the cause by itself.
    const RunResult good = RunGameData({"--check", CopyCheckFixture("game-data-check-good")});
    EXPECT_EQ(good.err, "");
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out, "");

    // Two kinds of rows: a name that leads nowhere, and a wait that nothing ends, such as a signal
    // that is never sent or a state that no effect sets. Cels count from 0. A grid of 3 by 2 has
    // the cels 0 to 5, so with one row the cel 5 that the circuitboard shows is gone; likewise a
    // picture with a single cel has no cel 1.
    const struct {
        const char* name;
        const char* file; // below properties/; the first from in it is replaced by to
        // Has to be text whose first occurrence in the file is the one meant. Something as short
        // as state="done" depends on the order of the elements in the fixture, so an element added
        // above it can move the edit to another place.
        const char* from;
        const char* to;
        // May name another file than the one edited, because the fault is reported where the
        // reference stands: a misspelt tag in localization.xml shows up under the scene or the
        // minigame that asks for the text.
        const char* line;
    } cases[] = {
        {"interpreter-never-waits", "minigame-scripts.xml", "<pause time=\"1\"/>", "<pause time=\"0\"/>",
         "properties/minigame-scripts.xml: minigame \"letter\": the interpreter's script never waits, so the "
         "minigame never completes"},
        {"portal-next-minigame", "minigames.xml", "background=\"mg_trapdoor\"",
         "background=\"mg_trapdoor\" next-minigame=\"bells\"",
         "properties/minigames.xml: minigame \"trapdoor\": a scene-portal leaves for a scene, so its "
         "next-minigame \"bells\" is never shown"},
        {"portal-next-scene", "minigame-scripts.xml", "next-scene=\"cellar\"", "next-scene=\"celar\"",
         "properties/minigame-scripts.xml: minigame \"trapdoor\": the next-scene \"celar\" is no scene"},
        {"signal-never-sent", "animations.xml", "message=\"error-done\"", "message=\"error-over\"",
         "properties/animations.xml: minigame \"code_panel\": the script \"mg_monkey_code_error\" never "
         "sends "
         "\"error-done\", which the puzzle waits for"},
        // The signal is sent by a script the puzzle's script calls.
        {"called-signal-never-sent", "animations.xml", "message=\"finish\"", "message=\"finished\"",
         "properties/animations.xml: minigame \"code_panel\": the script \"mg_monkey_code_complete\" never "
         "sends \"finish\", which the puzzle waits for"},
        {"named-script-missing", "minigame-scripts.xml", "on=\"bell_on\"", "on=\"bell_of\"",
         "properties/minigame-scripts.xml: minigame \"bells\", attribute \"on\": the script \"bell_of\" is "
         "not "
         "in the library"},
        {"crossfade-missing", "minigames.xml", "background=\"mg_bells\"",
         "background=\"mg_bells\" next-minigame=\"code_panel\"",
         "properties/animations.xml: minigame \"bells\": the script \"minigame_crossfade\" is not in the "
         "library"},
        {"transition-never-builds", "animations.xml", "<finish-loading/><pause time=\"0.5\"/>",
         "<pause time=\"0.5\"/>",
         "properties/scenes.xml: scene \"harbour\", object \"door\", state \"default\": the transition "
         "\"fade_in\" has no \"finish-loading\", so the scene it loads is never shown"},
        {"host-transition-missing", "animations.xml", "name=\"scene_transition\"", "name=\"scene_fade\"",
         "properties/animations.xml: the loading transition \"scene_transition\" is not in the library"},
        {"embedded-keeps-state", "minigames.xml", "<effect name=\"harbour\" state=\"day\"/>",
         "<effect name=\"harbour\" state=\"locked\"/>",
         "properties/scenes.xml: scene \"harbour\", scene-state \"locked\": the embedded minigame "
         "\"harbour_lock\" keeps the scene-state when it completes"},
        {"done-never-set", "scenes.xml", "<effect name=\"panel\" state=\"done\"/>",
         "<effect name=\"panel\" state=\"open\"/>",
         "properties/minigame-scripts.xml: minigame \"code_panel\": no effect sets its done entity \"panel\" "
         "to \"done\""},
        {"unknown-scene-state", "scenes.xml", "<effect name=\"harbour\" state=\"locked\"/>",
         "<effect name=\"harbour\" state=\"lock\"/>",
         "properties/scenes.xml: scene \"harbour\", object \"door\", state \"default\": the effect sets the "
         "scene \"harbour\" to \"lock\", none of its scene-states"},
        {"fixed-entity-state", "minigames.xml", "<object-state name=\"locked\"",
         "<object-state name=\"shut\"",
         "properties/minigames.xml: minigame \"cellar_lock\": the entity \"mg_cellar_door_keyhole\" has no "
         "state \"locked\", which the cellar-door sets"},
        {"fixed-entity-never-done", "minigames.xml", "state=\"done\"", "state=\"turned\"",
         "properties/minigames.xml: minigame \"cellar_lock\": no effect sets \"mg_cellar_door_cellar_key\" "
         "to \"done\", so the cellar-door never completes"},
        {"named-entity-missing", "minigame-scripts.xml", "<slider name=\"cover\"", "<slider name=\"covers\"",
         "properties/minigame-scripts.xml: minigame \"cellar_lock\", \"slider\" \"covers\": the minigame "
         "has no entity of that name"},
        {"state-transition-missing", "animations.xml", "name=\"harbour_locks\"", "name=\"harbour_lock\"",
         "properties/scenes.xml: scene \"harbour\", scene-state \"locked\": the transition \"harbour_locks\" "
         "is not in the library"},
        {"dialog-text-missing", "localization.xml", "tag=\"panel_hint\"", "tag=\"panel_hints\"",
         "properties/scenes.xml: scene \"harbour\", object \"panel\", state \"default\": action-type 6: the "
         "localized text \"panel_hint\" is missing"},
        {"dialog-takes-a-use", "scenes.xml", "inventory=\"*\" use-inventory=\"false\"", "inventory=\"*\"",
         "properties/scenes.xml: scene \"harbour\", object \"panel\", state \"default\": action-type 6: the "
         "dropped item \"*\" loses a use, but nothing changes"},
        {"drop-does-nothing", "scenes.xml", "action=\"key, lamp\"", "action=\"\"",
         "properties/scenes.xml: scene \"harbour\", object \"panel\", state \"default\": action-type 8: the "
         "dropped item \"key\" loses a use, but nothing changes"},
        {"given-item-missing", "scenes.xml", "action=\"key, lamp\"", "action=\"key, lamb\"",
         "properties/scenes.xml: scene \"harbour\", object \"panel\", state \"default\": action-type 8: "
         "\"lamb\" is no item of game.xml nor has an icon"},
        // The reference checks of the plain run are part of the check.
        {"state-minigame", "scenes.xml", "minigame=\"harbour_lock\"", "minigame=\"harbour_lok\"",
         "properties/scenes.xml: scene \"harbour\", scene-state \"locked\": \"harbour_lok\" is no minigame"},
        {"text-missing", "localization.xml", "tag=\"inventory\"", "tag=\"inventry\"",
         "properties/localization.xml: the localized text \"inventory\" is missing"},
        {"text-format", "localization.xml", "value=\"%d h %02d min\"", "value=\"%d h %s\"",
         "properties/localization.xml: the localized text \"elapsed_time\" is shown unformatted with the "
         "values \"dd\" the code gives it"},
        {"find-text-format", "localization.xml", "value=\"%d left\"", "value=\"%s left\"",
         "properties/localization.xml: scene-instance \"attic_count\": the localized text \"left_to_find\" "
         "is "
         "shown unformatted with the values \"d\" the code gives it"},
        {"list-text-missing", "localization.xml", "tag=\"medal\"", "tag=\"medals\"",
         "properties/hiddenobject.xml: scene-instance \"attic_search\": the localized text \"medal\" is "
         "missing"},
        {"intro-text-missing", "localization.xml", "tag=\"code_panel_intro\"", "tag=\"code_intro\"",
         "properties/minigames.xml: minigame \"code_panel\": the localized text \"code_panel_intro\" is "
         "missing"},
        // The circuit board's glow strip needs two cels for each of its three colours.
        {"too-few-cels", "assets.xml", "cols=\"3\" rows=\"2\"", "cols=\"3\" rows=\"1\"",
         "properties/minigame-scripts.xml: minigame \"gears\", attribute \"glows\": the image \"gear_glows\" "
         "has 3 cels, but the circuitboard shows its cel 5"},
        {"puzzle-image-missing", "assets.xml", "name=\"buoy\"", "name=\"buoys\"",
         "properties/minigames.xml: minigame \"buoys\", object \"buoy\", state \"default\": the image "
         "\"buoy\" is not in assets.xml, but the light-puzzle shows its cel 1"},
        {"state-frame-missing", "scenes.xml", "image=\"door\"", "image=\"door\" frame=\"1\"",
         "properties/scenes.xml: scene \"harbour\", object \"door\", state \"default\": the image \"door\" "
         "has 1 cel, but the state shows its cel 1"},
    };
    // A row's name becomes part of its folder's name, so two rows must not share one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = CopyCheckFixture(std::string("game-data-check-") + c.name);
        ASSERT_TRUE(ReplaceInFile(folder + "/properties/" + c.file, c.from, c.to));
        const RunResult run = RunGameData({"--check", folder});
        EXPECT_EQ(run.status, 1);
        // Exactly one line: a single edit must neither set off a second rule nor be reported
        // twice.
        EXPECT_EQ(run.err, std::string(c.line) + "\n");
        // Even a failing check prints nothing on standard output, whereas a plain run on faulty
        // data still lists what it could read.
        EXPECT_EQ(run.out, "");
    }
}

// Each copy has one drop that takes a use of the item and leaves the game as it was, or one
// that comes near and changes something (no line); the idle-drop rule names the first kind.
TEST(GameDataTool, TheContentCheckNamesEachDropThatChangesNothing) {
    // The place that begins the error line of the rows about the crate; the rows add the action
    // type and the reason.
    const std::string crate = "properties/scenes.xml: scene \"harbour\", object \"crate\", state \"shut\": ";
    // Must match the fixture's text for the crate's interaction character for character, from its
    // action up to its effect. It stops before the closing tag: a row that adds the tag replaces
    // the rest of the interaction, and one that does not leaves room for further effects.
    const std::string opens =
        "action=\"crate_hint\" action-type=\"6\"><effect name=\"crate\" state=\"open\"/>";
    // Rows with an empty line are the near misses and matter as much as the faults, since they
    // keep the rule from becoming too broad. In "screen-still-asks" the effects "next" and
    // "previous" cancel out, so the crate is "shut" again and asks for the key once more. The
    // change to "harbour_tasks" does not make up for that, and the drop is still reported.
    const struct {
        const char* name;
        // These are strings and not pointers as in the other tables, because the rows are joined
        // from the two texts above. A pointer into such a joined text would be left dangling once
        // the table is built.
        std::string from; // in scenes.xml, replaced by to
        std::string to;
        // Ends with the name of the rule in brackets, the same name that --skip-check-rule takes.
        std::string line; // empty: the check passes
    } cases[] = {
        {"own-state", "state=\"open\"/></interaction>", "state=\"shut\"/></interaction>",
         crate + "action-type 6: the dropped item \"key\" loses a use, but nothing changes: \"crate\" is "
                 "\"shut\" already [idle-drops]"},
        {"idle-entity", "name=\"crate\" state=\"open\"", "name=\"advice\" state=\"think\"",
         crate + "action-type 6: the dropped item \"key\" loses a use, but nothing changes: \"advice\" takes "
                 "no click in any state [idle-drops]"},
        {"drop-just-used", "<effect name=\"crate\" state=\"open\"/>",
         "<effect name=\"drop\" state=\"key\"/><effect name=\"crate\" state=\"shut\"/>",
         crate + "action-type 6: the dropped item \"key\" loses a use, but nothing changes: \"drop\" lets go "
                 "of the item just used; \"crate\" is \"shut\" already [idle-drops]"},
        {"drop-of-another", "<effect name=\"crate\" state=\"open\"/>",
         "<effect name=\"drop\" state=\"lamp\"/>", ""},
        {"kept-item", "inventory=\"key\" " + opens, "inventory=\"key\" use-inventory=\"false\" " + opens, ""},
        {"exit", opens + "</interaction>", "action=\"cellar\" action-type=\"0\"/>",
         crate +
             "action-type 0: the dropped item \"key\" loses a use, but nothing changes: the exit only leads "
             "to \"cellar\" [idle-drops]"},
        {"exit-that-opens", "action=\"crate_hint\" action-type=\"6\"><effect name=\"crate\"",
         "action=\"cellar\" action-type=\"0\"><effect name=\"crate\"", ""},
        {"keepsake-on-trigger", "action-type=\"6\"/>\n      </trigger-state>",
         "action-type=\"6\"/>\n        <interaction inventory=\"key\" action=\"medal\" "
         "action-type=\"10\"/>\n      </trigger-state>",
         "properties/scenes.xml: scene \"harbour\", trigger \"bollard\", state \"default\": action-type 10: "
         "the "
         "dropped item \"key\" loses a use, but nothing changes: a keepsake on a trigger shows nothing "
         "[idle-drops]"},
        {"keepsake-on-object", opens + "</interaction>", "action=\"medal\" action-type=\"10\"/>", ""},
        {"minigame-still-asks", opens + "</interaction>", "action=\"code_panel\" action-type=\"2\"/>",
         crate + "action-type 2: the dropped item \"key\" loses a use, but a close of the minigame "
                 "\"code_panel\" by a click or by Back applies no effects, and the state \"shut\" still asks "
                 "for it [idle-drops]"},
        // Another change does not give the item back.
        {"screen-still-asks", opens,
         "action=\"attic_search\" action-type=\"1\"><effect name=\"crate\" state=\"next\"/><effect "
         "name=\"crate\" state=\"previous\"/><effect name=\"harbour_tasks\" state=\"next\"/>",
         crate +
             "action-type 1: the dropped item \"key\" loses a use, but a close of the hidden-object screen "
             "\"attic_search\" by a click or by Back applies no effects, and the state \"shut\" still asks "
             "for it [idle-drops]"},
        {"minigame-moves-on", "action=\"crate_hint\" action-type=\"6\"><effect name=\"crate\"",
         "action=\"code_panel\" action-type=\"2\"><effect name=\"crate\"", ""},
        // A script's overlay ends with its changes however it is left.
        {"script-still-asks", opens + "</interaction>", "action=\"advice_think\" action-type=\"7\"/>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = CopyCheckFixture(std::string("game-data-idle-") + c.name);
        // The interactions are in scenes.xml, so the table needs no column for the file. The
        // assertion matters most for the rows that expect a pass: an edit that found nothing to
        // replace would pass as well and prove nothing.
        ASSERT_TRUE(ReplaceInFile(folder + "/properties/scenes.xml", c.from, c.to));
        const RunResult run = RunGameData({"--check", folder});
        // An empty line turns the expectation round: status 0 and no error output, instead of
        // status 1 and the line with its newline.
        EXPECT_EQ(run.status, c.line.empty() ? 0 : 1);
        EXPECT_EQ(run.err, c.line.empty() ? "" : c.line + "\n");
        EXPECT_EQ(run.out, "");
    }

    // The rule can be left out by its name, and only by a name the check knows.
    const std::string folder = CopyCheckFixture("game-data-idle-skipped");
    // The same edit as in the row "exit", which fails while the rule is on. A pass here can
    // therefore only come from leaving the rule out.
    ASSERT_TRUE(ReplaceInFile(folder + "/properties/scenes.xml", opens + "</interaction>",
                              "action=\"cellar\" action-type=\"0\"/>"));
    const RunResult skipped = RunGameData({"--check", "--skip-check-rule", "idle-drops", folder});
    EXPECT_EQ(skipped.err, "");
    EXPECT_EQ(skipped.status, 0);
    // One letter short of the real name. A misspelt rule ends the call with status 2 and a list of
    // the known rules, so it cannot go unnoticed as a check that skipped nothing.
    const RunResult unknown = RunGameData({"--check", "--skip-check-rule", "idle-drop", folder});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "game-data: \"idle-drop\" is no check rule (the rules: idle-drops)\n");
    // The option takes the next argument as its rule, so here the folder's path stands where the
    // name belongs and no folder is left to check.
    EXPECT_EQ(RunGameData({"--check", "--skip-check-rule", folder}).status, 2);
}
