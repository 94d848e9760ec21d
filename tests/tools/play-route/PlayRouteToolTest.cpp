// The route player on the real game: the sample route to its end, broken routes with the
// reports they must give, clicks through the letterbox, crashes, restarts and chapter ranges.
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BW_ROUTE_SANITIZED 1
#endif
#endif

// The sanitizers' build plays the sample route's first chapter once, and no other route of
// the game, to keep within its time: the whole route, and the rest, are the normal build's.
// The layout check, with every rule it has, for every route of the game played here.
constexpr bool kCheckLayout = true;

#ifdef BW_ROUTE_SANITIZED
const std::vector<std::string> kSampleRange = {"--to", "start-up"};
constexpr bool kSanitized = true;
#else
const std::vector<std::string> kSampleRange = {};
constexpr bool kSanitized = false;
#endif

// The layout check as the game's routes are played with it.
void AddLayoutCheck(std::vector<std::string>* args) {
    if (!kCheckLayout) return;
    args->push_back("--check-layout");
}

// Waits are bounded by their updates, not by real seconds, which a busy machine stretches.
RunResult Play(const std::string& route, std::vector<std::string> args) {
    args.insert(args.begin(), {route, "--wait-seconds", "0"});
    return RunTool(std::string(BW_TOOLS_DIR) + "/play-route", args);
}

std::string GameRoute(const std::string& name) {
    return std::string(BW_SOURCE_DIR) + "/content/routes/" + name + ".route";
}

std::string RouteFile(const std::string& name, const std::string& text) {
    const std::string path = MakeTestFolder("route-" + name) + "/" + name + ".route";
    EXPECT_TRUE(WriteTestFile(path, text));
    return path;
}

// The step lines of a report: line number and update, in order.
std::vector<std::pair<int, int>> StepUpdates(const std::string& out) {
    static const std::regex kLine(R"(line +(\d+) +\S+ +update +(\d+) +\d+ ms  .*)");
    std::vector<std::pair<int, int>> steps;
    std::istringstream in(out);
    std::string line;
    std::smatch match;
    while (std::getline(in, line))
        if (std::regex_match(line, match, kLine))
            steps.emplace_back(std::stoi(match[1]), std::stoi(match[2]));
    return steps;
}

size_t CountSteps(const std::string& routeText) {
    size_t steps = 0, start = 0;
    while (start < routeText.size()) {
        size_t end = routeText.find('\n', start);
        if (end == std::string::npos) end = routeText.size();
        const std::string line = routeText.substr(start, end - start);
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] != '#') ++steps;
        start = end + 1;
    }
    return steps;
}

// A route of the game, played to its end (with the layout check when that is on): every step
// of it played, the credits reached.
void ExpectPlaysToTheCredits(const std::string& route, std::vector<std::string> args) {
    AddLayoutCheck(&args);
    const RunResult run = Play(route, args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string routeText = ReadTestFile(route);
    const std::string played = "route played to its end: " + std::to_string(CountSteps(routeText)) + " of ";
    EXPECT_NE(run.out.find(played), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("wait screen credits\n"), std::string::npos) << run.out;
    const size_t summary = run.out.rfind("route played");
    if (summary != std::string::npos) std::cout << run.out.substr(summary);
}

} // namespace

TEST(PlayRouteTool, TheSampleRoutePlaysToItsEndAndTwoRunsOfOneSeedTakeTheSameUpdates) {
    const std::string route = std::string(BW_SOURCE_DIR) + "/content/routes/sample.route";
    const std::string folder = MakeTestFolder("route-sample");
    std::vector<std::string> args = kSampleRange;
    args.insert(args.end(), {"--tour", folder + "/tour", "--times", folder + "/times.tsv"});
    AddLayoutCheck(&args);
    // The second run of the seed beside the first.
    std::future<RunResult> again;
    if (!kSanitized) again = std::async(std::launch::async, Play, route, kSampleRange);
    const RunResult first = Play(route, args);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("route played to its end: "), std::string::npos) << first.out;
    const std::vector<std::pair<int, int>> steps = StepUpdates(first.out);
    if (kSampleRange.empty()) {
        EXPECT_EQ(steps.size(), CountSteps(ReadTestFile(route))) << first.out;
    }
    ASSERT_FALSE(steps.empty()) << first.out;
    // The sample route's real time, for the record.
    const size_t summary = first.out.rfind("route played");
    if (summary != std::string::npos) std::cout << first.out.substr(summary);

    // The tour: every shot in order on the page, each a picture of the game's whole screen.
    const std::string page = ReadTestFile(folder + "/tour/index.html");
    size_t at = 0;
    for (const char* shot : {"001-logo.png", "002-splash.png", "003-splash2.png", "004-title.png"}) {
        at = page.find(shot, at);
        ASSERT_NE(at, std::string::npos) << shot << "\n" << page;
        std::unique_ptr<ImageData> picture = ReadPngImage(folder + "/tour/" + shot);
        ASSERT_TRUE(picture) << shot;
        EXPECT_EQ(picture->Width(), 1280);
        EXPECT_EQ(picture->Height(), 720);
    }
    EXPECT_NE(page.find("<h2>start-up</h2>"), std::string::npos) << page;
    const std::string times = ReadTestFile(folder + "/times.tsv");
    EXPECT_EQ(times.rfind("screen\tframes\tmedian_ms\tworst_ms\tworst_line\n", 0), 0u) << times;
    EXPECT_NE(times.find("\nlogo\t"), std::string::npos) << times;
    // Each kind's worst frame fell at a line of the route; the scene builds' saves synced.
    std::vector<std::string> kinds = {"logo"};
    if (kSampleRange.empty()) kinds.insert(kinds.end(), {"scene", "loads", "loads+syncs", "disk-syncs"});
    for (const std::string& kind : kinds) {
        const size_t row = times.find("\n" + kind + "\t");
        ASSERT_NE(row, std::string::npos) << kind << "\n" << times;
        const std::string line = times.substr(row + 1, times.find('\n', row + 1) - row - 1);
        EXPECT_GT(std::atoi(line.substr(line.rfind('\t') + 1).c_str()), 0) << line;
    }

    if (kSanitized) return;
    const RunResult second = again.get();
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(StepUpdates(second.out), steps) << first.out << second.out;
}

// The story in the other orders its gates allow, each to the credits with every helper
// joined, every item given taken and every puzzle opened solved: the attic searched while the
// ferry still lies broken (the ferry mended at dusk); the cellar and its last door before the
// lamp is built (an oil can tried on the door, the lamp built after).
TEST(PlayRouteTool, TheAtticSearchedBeforeTheFerryIsMendedPlaysToTheCredits) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    ExpectPlaysToTheCredits(GameRoute("attic-first"), {"--tour", MakeTestFolder("route-attic-first")});
}

TEST(PlayRouteTool, TheCellarEnteredBeforeTheLampIsBuiltPlaysToTheCredits) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    ExpectPlaysToTheCredits(GameRoute("cellar-first"), {"--tour", MakeTestFolder("route-cellar-first")});
}

// A player's home kept from an earlier build of the game (fixtures/old-profile-home: the
// sample route played up to the second oil can dropped on the keeper's desk, then the window
// closed). The scenes, their states, the entities and their states that a save names keep
// their names, so the save loads as it was left and plays on through the story as it is now:
// the lamp finished, then the sample route from the chapter after the lamp to the credits.
TEST(PlayRouteTool, AHomeSavedHalfwayThroughTheLampPlaysOnToTheCredits) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    namespace fs = std::filesystem;
    const fs::path home = MakeTestFolder("route-old-home-folders");
    std::error_code error;
    fs::copy(fs::path(BW_SOURCE_DIR) / "tests" / "tools" / "play-route" / "fixtures" / "old-profile-home",
             home, fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    const std::string sample = ReadTestFile(GameRoute("sample"));
    const size_t rest = sample.find("\nchapter to-bruin cottage\n");
    ASSERT_NE(rest, std::string::npos) << "the sample route's chapter after the lamp";
    const std::string start = "chapter old-home\n"
                              "wait screen logo\nclick at 640 360\nwait screen splash\nclick at 640 360\n"
                              "wait screen splash2\nclick at 640 360\nwait screen main-menu\n"
                              "click button play\n"
                              "wait scene cottage\nwait screen scene\n"
                              "expect state keeper_desk building\n"
                              "expect inventory oil_can 0\n"
                              "expect inventory wick 1\n"
                              "chapter lamp-finished cottage\n"
                              "click hud right until item wick\nclick item wick\nclick entity keeper_desk\n"
                              "wait screen items-flying\nwait inventory lamp 1\nwait screen scene\n"
                              "expect inventory wick 0\nwait updates 40\n"
                              // Wren reads the build from the game, not from the save's record of
                              // the parts: the lamp done, she moves on, and the desk is done too.
                              "expect state wren_tip tip_strongbox\n"
                              "expect state keeper_desk built\n";
    // The save left the attic's second search undone; it is played here, so that the cottage
    // has nothing left either when the route after the lamp reaches the cellar door.
    const size_t countdown = sample.find("\nchapter attic-countdown cottage\n");
    ASSERT_NE(countdown, std::string::npos) << "the sample route's second search of the attic";
    const std::string search = sample.substr(countdown + 1, sample.find("\n\n", countdown + 1) - countdown);
    // The save predates the quay's count of tasks left, whose first tasks it did before there
    // was one: the count lags behind, but the quay is still declared done once every task is,
    // and the sample route's map after the gulls reads it cleared.
    std::string onward;
    std::istringstream lines(sample.substr(rest + 1));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("expect state harbour_tasks left_", 0) != 0) onward += line + "\n";
    ExpectPlaysToTheCredits(RouteFile("old-home", start + search + onward),
                            {"--home", home.string(), "--tour", MakeTestFolder("route-old-home-tour")});
}

TEST(PlayRouteTool, BrokenRoutesFailWithinTheirBoundsNamingTheStep) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    struct Case {
        const char* name;
        const char* route;
        int status;
        std::vector<std::string> lines; // what the report must say, in order
    };
    const std::vector<Case> cases = {
        {"unknown-word",
         "chapter a\nclik button play\n",
         2,
         {"unknown-word.route:2: expected a step (chapter, click, drag, turn, type, key, wait, expect, "
          "shot, restart or quit), not 'clik'"}},
        {"missing-target",
         "chapter a\nwait screen logo\nclick button play\n",
         1,
         {"FAILED at line 3 (chapter a, update ", "): click button play\n",
          "  no button 'play' to click after 100 updates\n", "  the screen: logo\n",
          "  the buttons there: none\n", "/failed.png\n"}},
        // The party's portraits are targets of their own, found only while the HUD shows them.
        {"no-party-yet",
         "chapter a\nwait screen logo\nclick party wren\n",
         1,
         {"FAILED at line 3 (chapter a, update ", "): click party wren\n",
          "  no party 'wren' to click after 100 updates\n", "  the party members there: none\n"}},
        {"no-flier",
         "chapter a\nwait screen logo\nclick flier gull_1\n",
         1,
         {"FAILED at line 3 (chapter a, update ", "): click flier gull_1\n",
          "  no flier 'gull_1' to click after 100 updates\n", "  the fliers there: none\n"}},
        {"wait-never-holds",
         "chapter a\nwait screen logo\nwait screen splash2\n",
         1,
         {"FAILED at line 3 (chapter a, update ", "): wait screen splash2\n",
          "  waited for screen splash2, but after 100 updates the screen is logo\n"}},
        // A quit confirmed in the menu ends the game: the step after it cannot be played.
        {"the-game-ends-first",
         "chapter a\nwait screen logo\nclick at 640 360\nwait screen splash\nclick at 640 360\n"
         "wait screen splash2\nclick at 640 360\nwait screen title\ntype Pat\nkey Return\n"
         "wait screen main-menu\nclick button quit\nwait screen confirm\nclick button ok\nwait screen "
         "main-menu\n",
         1,
         {"FAILED at line 15 (chapter a, update ", "): wait screen main-menu\n",
          "  the game ended by itself before the step was done\n"}},
        // Nothing turns on the logo: the step waits its time and names what turns there.
        {"no-piece-to-turn",
         "chapter a\nwait screen logo\nturn all upright\n",
         1,
         {"FAILED at line 3 (chapter a, update ", "): turn all upright\n",
          "  no piece 'all' to turn after 100 updates\n", "  the pieces there: none\n"}},
        // Clicks on a band of the letterbox, where nothing answers, stop at the wait's bound.
        {"clicks-until-nothing-changes",
         "chapter a\nwait screen logo\nclick at 640 -40 until button play\n",
         1,
         {"FAILED at line 3 (chapter a, update ", "): click at 640 -40 until button play\n",
          "  clicked until button, but after 10", "the buttons there are: none\n"}},
        {"chapter-in-another-scene",
         "chapter harbour-day harbour\nwait screen logo\n",
         1,
         {"FAILED at line 1 (chapter harbour-day, update ", "): chapter harbour-day harbour\n",
          "  the chapter starts in the scene 'harbour', but after 100 updates the game shows no scene\n"}},
    };
    for (const Case& c : cases) {
        const std::string route = RouteFile(c.name, c.route);
        const std::string tour = MakeTestFolder(std::string("route-tour-") + c.name);
        const RunResult run = Play(route, {"--wait-updates", "100", "--tour", tour});
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
        const std::string report = run.status == 2 ? run.err : run.out;
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = report.find(line, at);
            ASSERT_NE(at, std::string::npos) << c.name << ": " << line << "\n" << report;
        }
        // The game that ended by itself has no screen left to picture.
        if (c.status == 1 && std::string(c.name) != "the-game-ends-first") {
            EXPECT_TRUE(std::filesystem::exists(tour + "/failed.png")) << c.name;
        }
    }
}

TEST(PlayRouteTool, WhatIsNoRouteIsRefusedBeforeTheGameStarts) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"binary", std::string("chapter a\n\x01\x02\xff", 14), "binary.route: not a route: not UTF-8 text"},
        {"empty", "", "empty.route: not a route: it has no steps"},
        {"comments", "# nothing\n\n", "comments.route: not a route: it has no steps"},
        {"long-line", "chapter a\nwait " + std::string(1 << 20, 'x') + "\n",
         "long-line.route:2: expected at most 4096 bytes on a line"},
        {"unknown-target", "click portrait wren\n",
         "unknown-target.route:1: expected 'click' takes a target: button, control, entity, flier, hud, "
         "item, location, object, party, "
         "row, place with a name, or 'at' with a game point; not 'portrait'"},
        {"until-what-cannot-be-expected", "click hud right until updates 5\n",
         "until-what-cannot-be-expected.route:1: expected 'until' takes what must hold: screen, scene"},
        {"until-a-ring-past-its-sixths", "click button ring until ring ring 6\n",
         "until-a-ring-past-its-sixths.route:1: expected 'until ring' takes a ring's position from 0 to 5, "
         "not '6'"},
        {"unknown-screen", "wait screen atlas\n",
         "unknown-screen.route:1: expected 'wait screen' takes a screen kind"},
        {"unknown-key", "key Enter\n", "unknown-key.route:1: expected 'key' takes a key"},
        {"turn-without-upright", "turn gear_1_1\n",
         "turn-without-upright.route:1: expected 'turn' takes a piece's name (or 'all') and 'upright'"},
        {"after-quit", "quit\nwait screen title\n",
         "after-quit.route:2: expected the end of the route after 'quit' (line 1)"},
        {"chapter-twice", "chapter a\nchapter a\n", "chapter-twice.route:2: expected a new chapter's name"},
    };
    for (const Case& c : cases) {
        const RunResult run = Play(RouteFile(c.name, c.text), {});
        EXPECT_EQ(run.status, 2) << c.name << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.name;
    }
    const RunResult unknownChapter = Play(RouteFile("chapters", "chapter a\nchapter b\n"), {"--from", "c"});
    EXPECT_EQ(unknownChapter.status, 2);
    EXPECT_NE(unknownChapter.err.find("the route has no chapter 'c'; its chapters: a, b"), std::string::npos)
        << unknownChapter.err;
}

// The window of the headless display (SDL's offscreen one, 4:3) shows the game full screen
// with bands above and below: a game point maps to a window point inside the picture, and a
// click above the game lands on a band, where nothing is.
TEST(PlayRouteTool, ClicksTakeTheWindowsRoadThroughTheLetterbox) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    const std::string route =
        RouteFile("letterbox", "chapter band\n"
                               "wait screen logo\n"
                               "click at 640 -40\n"
                               "wait updates 30\n"
                               "expect screen logo\n"
                               // Taken as a window point, this one is on the lower band.
                               "click at 640 710\n"
                               "wait screen splash\n");
    const RunResult run = Play(route, {"--wait-updates", "100"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

TEST(PlayRouteTool, RestartsKeepTheFoldersAndChaptersCanBePlayedAlone) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    const std::string text = "chapter one\n"
                             "wait screen logo\n"
                             "click at 640 360\n"
                             "wait screen splash\n"
                             "restart\n"
                             "chapter two\n"
                             "wait screen logo\n"
                             "drag at 200 200 onto at 900 500\n"
                             "wait screen splash\n"
                             "quit\n";
    const std::string route = RouteFile("restart", text);
    const std::string home = MakeTestFolder("route-restart-home");
    const RunResult run = Play(route, {"--home", home});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("10 of 10 steps played in 2 sessions"), std::string::npos) << run.out;
    // The first session's settings were there for the second, and are kept.
    EXPECT_NE(ReadTestFile(home + "/config/Velmor/Brindlewick/settings.reg").find("dword InProgress 0\n"),
              std::string::npos);
    std::vector<std::pair<int, int>> steps = StepUpdates(run.out);
    ASSERT_EQ(steps.size(), 10u);
    EXPECT_EQ(steps[5], std::make_pair(6, 1)) << run.out; // a new game's first update

    const RunResult second = Play(route, {"--from", "two"});
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    steps = StepUpdates(second.out);
    ASSERT_EQ(steps.size(), 5u) << second.out;
    EXPECT_EQ(steps.front().first, 6);

    const RunResult first = Play(route, {"--to", "one"});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    steps = StepUpdates(first.out);
    ASSERT_EQ(steps.size(), 5u) << first.out;
    EXPECT_EQ(steps.back().first, 5);
    // Nothing is left to play after the restart: the game is not started again.
    EXPECT_NE(first.out.find("in 1 session,"), std::string::npos) << first.out;

    // A chapter in a scene, on a home that holds a game: the road into the game is what comes
    // after the restart; on a fresh home, everything before the chapter.
    const std::string inScene = RouteFile("in-scene", text.substr(0, text.find("quit\n")) +
                                                          "chapter three harbour\nwait screen logo\n");
    // Their pictures of the failure go to a tour's folder, not into the tests' current one.
    const std::string pictures = MakeTestFolder("route-in-scene-pictures");
    const RunResult onTheSave =
        Play(inScene, {"--home", home, "--from", "three", "--wait-updates", "30", "--tour", pictures});
    EXPECT_EQ(onTheSave.status, 1) << onTheSave.out;
    EXPECT_NE(onTheSave.out.find("FAILED at line 10 (chapter three, update "), std::string::npos)
        << onTheSave.out;
    EXPECT_NE(onTheSave.out.find(" of 6 steps played in 1 session"), std::string::npos) << onTheSave.out;
    const RunResult fresh = Play(inScene, {"--from", "three", "--wait-updates", "30", "--tour", pictures});
    EXPECT_EQ(fresh.status, 1) << fresh.out;
    EXPECT_NE(fresh.out.find(" of 11 steps played in 2 sessions"), std::string::npos) << fresh.out;
}

TEST(PlayRouteTool, ACrashIsReportedWithItsSignalAndStepNeverAsAPass) {
    // The game's own test switch crashes it while it starts.
    const RunResult run = Play(RouteFile("crash", "chapter a\nwait screen logo\n"), {"-crash"});
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_NE(run.out.find("CRASHED at line 1 (chapter a, update 0): chapter a\n  the game ended by signal "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("route not played to its end"), std::string::npos) << run.out;
}

// A save the chapter log does not hold stops the resume before the game starts; a save the log
// holds, which the game loads as something else, fails the check before "play".
TEST(PlayRouteTool, AResumeGoesOnOnlyFromASaveItKnowsAndLoadsAsSaved) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    const std::string route = std::string(BW_SOURCE_DIR) + "/content/routes/sample.route";
    // An attribute the game does not read: the file is this text, the universe loaded is not.
    const std::string universe = "<universe scene=\"harbour\" constructing=\"\" hints-used=\"0\" hours=\"0\" "
                                 "minutes=\"0\" centiseconds=\"7\" beat=\"0\" unread=\"1\"></universe>";
    const std::string profiles = "<profiles selected=\"0\" screensaver=\"\" screensaver-music=\"1\"><profile "
                                 "name=\"Pat\"><state beat=\"0\" expert=\"0\" best-time=\"0\" "
                                 "walkthrough-page=\"1\" started=\"1\" hours=\"0\" minutes=\"0\" "
                                 "centiseconds=\"9\">" +
                                 universe + universe + "</state></profile>\n</profiles>";
    struct Case {
        const char* name;
        std::string log;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"unknown-save",
         "to-the-cottage\t0\t<universe scene=\"harbour\"></universe>\n",
         {"FAILED to resume: the save ", "profiles.xml (slot 0) is no chapter's start in "}},
        {"loaded-otherwise",
         "to-the-cottage\t0\t" + universe + "\n",
         {"resumed at chapter to-the-cottage (line ", "FAILED at line 0 (chapter resume, update ",
          "): the universe loaded is the save of chapter to-the-cottage\n", "the universe loaded reads \"",
          "the saved one \""}},
    };
    for (const Case& c : cases) {
        const std::string home = MakeTestFolder(std::string("route-resume-") + c.name);
        ASSERT_TRUE(WriteTestFile(home + "/data/Velmor/Brindlewick/profiles.xml", profiles));
        ASSERT_TRUE(WriteTestFile(home + "/config/Velmor/Brindlewick/settings.reg",
                                  "BWREG 1\ndword DataVersion 1\n"));
        ASSERT_TRUE(WriteTestFile(home + "/chapters.log", c.log));
        const RunResult run =
            Play(route, {"--home", home, "--resume", home + "/chapters.log", "--wait-updates", "600",
                         "--tour", MakeTestFolder(std::string("route-resume-tour-") + c.name)});
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out << run.err;
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = run.out.find(line, at);
            ASSERT_NE(at, std::string::npos) << c.name << ": " << line << "\n" << run.out;
        }
    }
}

// A logged run: the harbour's construction saves the game, and only a chapter's start right
// after it logs that save for a resume.
TEST(PlayRouteTool, ALoggedRunFailsOnASaveNoChapterStartFollows) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    const std::string intoTheGame = "chapter a\nwait screen logo\nclick at 640 360\nwait screen splash\n"
                                    "click at 640 360\nwait screen splash2\nclick at 640 360\n"
                                    "wait screen title\ntype Pat\nkey Return\nwait screen main-menu\n"
                                    "click button play\nwait screen chooser\nwait updates 40\n"
                                    "click button ok\nwait scene harbour\n";
    struct Case {
        const char* name;
        std::string rest;
        int status;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"logged", "chapter b harbour\nwait updates 10\n", 0, ""},
        {"unlogged", "wait updates 10\n", 1,
         "UNLOGGED SAVE at line 15 (chapter a): no chapter started before the session's end"},
        // A resume from the harbour's save would start at b, and never give that click.
        {"input-after-the-save", "wait screen scene\nclick at 640 360\nchapter b harbour\nwait updates 10\n",
         1, "INPUT AFTER A SAVE at line 18 (chapter a): the save at line 15 is resumed at the next chapter"},
    };
    for (const Case& c : cases) {
        const std::string folder = MakeTestFolder(std::string("route-log-") + c.name);
        const RunResult run = Play(RouteFile(c.name, intoTheGame + c.rest),
                                   {"--log", folder + "/chapters.log", "--tour", folder});
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
        if (c.report.empty())
            EXPECT_EQ(run.out.find("UNLOGGED"), std::string::npos) << run.out;
        else
            EXPECT_NE(run.out.find(c.report), std::string::npos) << c.name << "\n" << run.out;
        // Each chapter's start, then the game's save as it ended.
        const std::string log = ReadTestFile(folder + "/chapters.log");
        EXPECT_EQ(log.rfind("a\t-1\t\n", 0), 0u) << log;
        if (c.status == 0) {
            EXPECT_NE(log.find("\nb\t0\t<universe scene=\"harbour\" "), std::string::npos) << log;
            EXPECT_NE(log.find("\n(end)\t0\t<universe scene=\"harbour\" "), std::string::npos) << log;
        }
    }
}

// The sample game with a main menu that shows, besides its own, a button half under a rectangle,
// a text wrapped far past its one-line box, a text running off the screen's right edge, and a
// button and a text in their places. The layout check names the first three with their steps,
// and not the others; without the check the same route passes.
TEST(PlayRouteTool, TheLayoutCheckNamesCoveredTargetsAndTextsOutOfTheirBoxesOrTheScreen) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    namespace fs = std::filesystem;
    const fs::path folder = MakeTestFolder("route-layout-game");
    std::error_code error;
    fs::copy(fs::path(BW_SOURCE_DIR) / "content" / "data", folder / "data", fs::copy_options::recursive,
             error);
    ASSERT_FALSE(error) << error.message();
    const fs::path menus = folder / "data" / "properties" / "animations-menus.xml";
    std::string scripts = ReadTestFile(menus.string());
    const size_t menu = scripts.find("<animation name=\"main_menu\">");
    ASSERT_NE(menu, std::string::npos);
    const std::string extra =
        "<add id=\"fixture_box\" image=\"tooltip_panel\" x=\"20\" y=\"20\"/>\n"
        "<add id=\"fixture_long\" text=\"A line of words far too long for the one line of its box\" "
        "lookup=\"false\" font=\"menu\" x=\"40\" y=\"30\" width=\"300\"/>\n"
        "<add id=\"fixture_box2\" image=\"tooltip_panel\" x=\"20\" y=\"620\"/>\n"
        "<add id=\"fixture_fits\" text=\"Fits\" lookup=\"false\" font=\"menu\" x=\"40\" y=\"630\"/>\n"
        "<add id=\"fixture_edge\" text=\"Over the edge\" lookup=\"false\" font=\"menu\" x=\"1240\" "
        "y=\"400\"/>\n"
        "<add button=\"fixture_clean\" type=\"menu\" text=\"menu_play\" x=\"1080\" y=\"200\" "
        "align=\"center\" "
        "valign=\"center\"/>\n"
        "<add button=\"fixture_covered\" type=\"menu\" text=\"menu_play\" x=\"1080\" y=\"560\" "
        "align=\"center\" "
        "valign=\"center\"/>\n"
        "<add button=\"fixture_cover\" type=\"menu\" text=\"menu_play\" x=\"1080\" y=\"590\" "
        "align=\"center\" "
        "valign=\"center\"/>\n";
    scripts.insert(scripts.find("</animation>", menu), extra);
    ASSERT_TRUE(WriteTestFile(menus.string(), scripts));
    fs::create_directories(folder / "game");
    fs::copy_file(fs::path(BW_GAME_DIR) / "bass.dll", folder / "game" / "bass.dll", error);
    ASSERT_FALSE(error) << error.message();
    const RunResult pak =
        RunTool(std::string(BW_TOOLS_DIR) + "/pak",
                {"create", (folder / "game" / "main.pak").string(), (folder / "data").string()});
    ASSERT_EQ(pak.status, 0) << pak.out << pak.err;

    const std::string route =
        RouteFile("layout", "chapter menu\nwait screen logo\nclick at 640 360\n"
                            "wait screen splash\nclick at 640 360\nwait screen splash2\n"
                            "click at 640 360\nwait screen title\ntype Pat\nkey Return\n"
                            "wait screen main-menu\nwait updates 60\n"
                            "click button fixture_clean\nclick button fixture_covered\n");
    const std::vector<std::string> game = {"--game", (folder / "game").string(), "--wait-updates", "600"};
    std::vector<std::string> checked = game;
    checked.push_back("--check-layout");
    const RunResult run = Play(route, checked);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("route not played to its end"), std::string::npos) << run.out;
    // Each finding with its step, in the order met: the texts as the menu stands, then the click.
    const std::vector<std::string> findings = {
        "  the text \"A line of words far too long for the one line of its box\" (DynamicWidget "
        "'fixture_long' "
        "of the script 'main_menu', ",
        "leaves its box (DynamicWidget 'fixture_box' of the script 'main_menu', 660 x 72 px at 20, 20): ",
        " below\n",
        "  the text \"Over the edge\" (DynamicWidget 'fixture_edge' of the script 'main_menu', ",
        "leaves the screen: ",
        " to the right\n",
        "LAYOUT at line 14 (chapter menu, update ",
        "): click button fixture_covered\n  the button 'fixture_covered' is covered: ",
        " lie under ButtonWidget button 'fixture_cover' of the script 'main_menu' (",
        "layout: 3 findings\n",
    };
    size_t at = 0;
    for (const std::string& line : findings) {
        at = run.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.out;
    }
    for (const char* clean : {"fixture_clean", "Fits", "fixture_box2"})
        EXPECT_EQ(run.out.find(std::string(clean) + "'"), std::string::npos) << clean << "\n" << run.out;
    EXPECT_EQ(run.out.find("\"Fits\""), std::string::npos) << run.out;

    const RunResult unchecked = Play(route, game);
    EXPECT_EQ(unchecked.status, 0) << unchecked.out << unchecked.err;
    EXPECT_EQ(unchecked.out.find("LAYOUT"), std::string::npos) << unchecked.out;
}

namespace {

// The start-up road to the main menu of a first player, "Pat".
const std::string kToTheMainMenu = "chapter menu\nwait screen logo\nclick at 640 360\nwait screen splash\n"
                                   "click at 640 360\nwait screen splash2\nclick at 640 360\n"
                                   "wait screen title\ntype Pat\nkey Return\nwait screen main-menu\n";

struct ReadingCase {
    const char* name;
    std::string route;
    int status;
    std::vector<std::string> lines; // what the report must say, in order
};

void ExpectReports(const std::vector<ReadingCase>& cases, const std::vector<std::string>& args,
                   const std::string& home = "") {
    for (const ReadingCase& c : cases) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--tour", MakeTestFolder(std::string("route-reading-tour-") + c.name)});
        if (!home.empty()) {
            // Each run on a copy: a run saves the game as it ends.
            const std::string copy = MakeTestFolder(std::string("route-reading-home-") + c.name);
            std::filesystem::copy(home, copy, std::filesystem::copy_options::recursive);
            all.insert(all.end(), {"--home", copy});
        }
        const RunResult run = Play(RouteFile(c.name, c.route), all);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
        const std::string report = run.status == 2 ? run.err : run.out;
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = report.find(line, at);
            ASSERT_NE(at, std::string::npos) << c.name << ": " << line << "\n" << report;
        }
    }
}

} // namespace

// A text by its key reads as the screen shows it: the player's name in the welcome, the name
// given to the delete confirmation's format; words are found inside a text, blanks as one space.
TEST(PlayRouteTool, ARouteExpectsTheTextsOnTheScreenByTheirKeysOrTheirWords) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    const std::vector<ReadingCase> cases = {
        {"text-read",
         kToTheMainMenu + "wait text menu_welcome\nexpect text \"Welcome,   Pat\"\nexpect text \"Pat\"\n"
                          "expect text menu_play\nclick button players\nwait screen player-select\n"
                          "click control delete\nwait screen confirm\nwait text delete_text\n"
                          "expect text \"the player Pat and\"\n",
         0,
         {"route played to its end"}},
        {"text-key-not-shown",
         kToTheMainMenu + "expect text credits_title\n",
         1,
         {"FAILED at line 12 (chapter menu, update ", "): expect text credits_title\n",
          "  expected text credits_title, but 'credits_title' reads \"Brindlewick\", and the texts on the "
          "screen are \"Quit\", \"Credits\", \"Change player\", \"Options\", \"Play\", \"Welcome, Pat\"\n"}},
        {"text-key-unknown",
         kToTheMainMenu + "wait text menu_farewell\n",
         1,
         {"  waited for text menu_farewell, but after 100 updates the game has no localized text "
          "'menu_farewell', and the texts on the screen are \"Quit\", "}},
        {"text-words-not-shown",
         kToTheMainMenu + "expect text \"Farewell, Pat\"\n",
         1,
         {"  expected text \"Farewell, Pat\", but the texts on the screen are \"Quit\", "}},
        {"text-unclosed",
         "expect text \"Welcome\n",
         2,
         {"text-unclosed.route:1: expected 'expect text' takes words in double quotes that close at the "
          "line's "
          "end"}},
        {"text-two-keys",
         "wait text menu_play menu_quit\n",
         2,
         {"text-two-keys.route:1: expected 'wait text' takes a localized text's key, or words in double "
          "quotes, not 'menu_play menu_quit'"}},
    };
    ExpectReports(cases, {"--wait-updates", "100"});
}

// A home whose game has visited the harbour, the cottage and the cellar and cleared the harbour:
// the map tells each place's state, and a report says what the place shows instead.
TEST(PlayRouteTool, ARouteExpectsThePlacesOfTheOpenMapClearedOrWithTheirBadges) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    const std::string home = MakeTestFolder("route-reading-map-home");
    ASSERT_TRUE(WriteTestFile(
        home + "/data/Velmor/Brindlewick/profiles.xml",
        "<profiles selected=\"0\" screensaver=\"\" screensaver-music=\"1\"><profile name=\"Pat\"><state "
        "beat=\"0\" expert=\"0\" best-time=\"0\" walkthrough-page=\"1\" started=\"1\" hours=\"0\" "
        "minutes=\"0\" "
        "centiseconds=\"9\"><universe scene=\"harbour\" constructing=\"\" hints-used=\"0\" hours=\"0\" "
        "minutes=\"0\" centiseconds=\"7\" beat=\"0\"><entity-state name=\"wren_with_you\" state=\"##GONE##\" "
        "offset=\"0\"/><map scene=\"harbour\"/><map scene=\"cottage\"/><map scene=\"cellar\"/><cleared "
        "scene=\"harbour\"/></universe><universe scene=\"\" constructing=\"\" hints-used=\"0\" hours=\"0\" "
        "minutes=\"0\" centiseconds=\"0\" beat=\"0\"></universe></state></profile>\n</profiles>"));
    ASSERT_TRUE(
        WriteTestFile(home + "/config/Velmor/Brindlewick/settings.reg", "BWREG 1\ndword DataVersion 1\n"));
    const std::string toTheHarbour = "chapter map\nwait screen logo\nclick at 640 360\nwait screen splash\n"
                                     "click at 640 360\nwait screen splash2\nclick at 640 360\n"
                                     "wait screen main-menu\nclick button play\nwait scene harbour\n"
                                     "wait screen scene\n";
    const std::string toTheMap = toTheHarbour + "click hud map\nwait screen map\n";
    const std::string cottage =
        "the place 'cottage' has the badge search (map_marker_hog) and is not cleared\n";
    const std::vector<ReadingCase> cases = {
        {"map-read",
         toTheMap + "expect location harbour cleared\nexpect location harbour badge done\n"
                    "wait location cottage badge search\nexpect location cellar badge to-do\n",
         0,
         {"route played to its end"}},
        {"map-not-cleared",
         toTheMap + "expect location cottage cleared\n",
         1,
         {"  expected location cottage cleared, but " + cottage}},
        {"map-other-badge",
         toTheMap + "wait location cottage badge nothing\n",
         1,
         {"  waited for location cottage badge nothing, but after 100 updates " + cottage}},
        {"map-no-place",
         toTheMap + "expect location attic badge done\n",
         1,
         {"  expected location attic badge done, but the map shows no place 'attic'; its places: cellar, "
          "cottage, harbour\n"}},
        {"map-not-open",
         toTheHarbour + "expect location harbour cleared\n",
         1,
         {"  expected location harbour cleared, but no map is open (the screen is scene)\n"}},
        {"map-unknown-badge",
         "expect location harbour badge gold\n",
         2,
         {"map-unknown-badge.route:1: expected 'expect location' takes a badge (done, search, to-do, "
          "nothing), not 'gold'"}},
        {"map-no-state",
         "expect location harbour\n",
         2,
         {"map-no-state.route:1: expected 'expect location' takes a place's name and 'cleared', or 'badge' "
          "and a badge (done, search, to-do, nothing)"}},
    };
    ExpectReports(cases, {"--wait-updates", "100"}, home);
}

// An edit of one file of the sample game's data: the file, under the data folder, and the edit.
using FileEdit = std::pair<std::string, std::function<void(std::string*)>>;

// A copy of the sample game's data with some files edited, packed into a game folder of its own.
// Empty when it cannot be made (the test has failed then).
std::string EditedGame(const std::string& name, const std::vector<FileEdit>& edits) {
    namespace fs = std::filesystem;
    const fs::path folder = MakeTestFolder(name);
    std::error_code error;
    fs::copy(fs::path(BW_SOURCE_DIR) / "content" / "data", folder / "data", fs::copy_options::recursive,
             error);
    EXPECT_FALSE(error) << error.message();
    for (const FileEdit& edit : edits) {
        std::string text = ReadTestFile((folder / "data" / edit.first).string());
        edit.second(&text);
        EXPECT_TRUE(WriteTestFile((folder / "data" / edit.first).string(), text));
    }
    fs::create_directories(folder / "game");
    fs::copy_file(fs::path(BW_GAME_DIR) / "bass.dll", folder / "game" / "bass.dll", error);
    EXPECT_FALSE(error) << error.message();
    const RunResult pak =
        RunTool(std::string(BW_TOOLS_DIR) + "/pak",
                {"create", (folder / "game" / "main.pak").string(), (folder / "data").string()});
    EXPECT_EQ(pak.status, 0) << pak.out << pak.err;
    return error || pak.status != 0 ? std::string() : (folder / "game").string();
}

// The sample game with one file edited.
std::string EditedGame(const std::string& name, const std::string& file,
                       const std::function<void(std::string*)>& edit) {
    return EditedGame(name, {{file, edit}});
}

// The sample game with a main menu that adds: a button under a picture that takes no clicks
// and one under the same picture nearly clear; a script of its own whose growing text box lies
// across a button, whose words lie under a button, whose other box stands clear, and two words
// that show only while one step waits, one running off the screen. The rules of the layout
// check name the first of each pair with its step and leave the second; the confirm dialog
// over the menu is left alone. Without them (as the check was) nothing is found; a rule the
// check has not is refused before the game starts.
TEST(PlayRouteTool, TheLayoutCheckSeesCoversThatTakeNoClicksTextBoxesOverControlsAndTextsThatPass) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    const auto button = [](const std::string& name, int x, int y) {
        return "<add button=\"" + name + "\" type=\"menu\" text=\"menu_play\" x=\"" + std::to_string(x) +
               "\" y=\"" + std::to_string(y) + "\" align=\"center\" valign=\"center\"/>\n";
    };
    const auto text = [](const std::string& id, const std::string& words, int x, int y, const char* more) {
        return "<add id=\"" + id + "\" text=\"" + words + "\" lookup=\"false\" font=\"menu\" x=\"" +
               std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" " + more + "/>\n";
    };
    const std::string gameFolder =
        EditedGame("route-layout-rules-game", "properties/animations-menus.xml", [&](std::string* scripts) {
            const size_t menu = scripts->find("<animation name=\"main_menu\">");
            ASSERT_NE(menu, std::string::npos);
            const std::string extra =
                button("fixture_veiled", 1080, 120) +
                "<add id=\"fixture_veil\" image=\"tooltip_panel\" x=\"940\" y=\"100\"/>\n" +
                button("fixture_glazed", 1080, 260) +
                "<add id=\"fixture_glass\" image=\"tooltip_panel\" x=\"940\" y=\"250\" "
                "opacity=\"0.3\"/>\n" +
                button("fixture_noted", 200, 120) + button("fixture_aside", 200, 420) +
                "<play animation=\"fixture_notes\" x=\"0\" y=\"0\"/>\n" + button("fixture_topping", 200, 560);
            scripts->insert(scripts->find("</animation>", menu), extra);
            const char* box = "align=\"center\" justification=\"center\" textbox=\"text_box\"";
            const std::string notes =
                "<animation name=\"fixture_notes\">\n" +
                text("over", "A note long enough to lie across the button under it", 200, 100,
                     "width=\"380\" align=\"center\" justification=\"center\" textbox=\"text_box\"") +
                text("beside", "A note beside", 200, 300, box) + text("under", "Words under", 200, 540, box) +
                "<pause time=\"200\"/>\n" + text("passing", "A word passing by the edge", 1200, 480, "") +
                text("passing_in", "A word passing inside", 860, 660, "") + "<pause time=\"30\"/>\n" +
                "<remove id=\"passing\"/>\n<remove id=\"passing_in\"/>\n<persist/>\n</animation>\n";
            scripts->insert(scripts->rfind("</animations>"), notes);
        });
    ASSERT_FALSE(gameFolder.empty());

    const std::string route = RouteFile(
        "layout-rules", "chapter menu\nwait screen logo\nclick at 640 360\n"
                        "wait screen splash\nclick at 640 360\nwait screen splash2\n"
                        "click at 640 360\nwait screen title\ntype Pat\nkey Return\n"
                        "wait screen main-menu\nwait updates 60\n"
                        "click button fixture_veiled\nclick button fixture_glazed\nwait updates 300\n"
                        "click button quit\nwait screen confirm\nwait updates 40\nclick button cancel\n"
                        "wait screen main-menu\n");
    const std::vector<std::string> checked = {"--game", gameFolder, "--wait-updates", "600",
                                              "--check-layout"};
    const RunResult run = Play(route, checked);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // Each finding with its step.
    for (const std::vector<std::string>& finding : std::vector<std::vector<std::string>>{
             {"LAYOUT at line 11 (chapter menu, update ",
              "): wait screen main-menu\n  the box of the text \"A note long enough to lie across the button "
              "under "
              "it\" (DynamicWidget 'over' of the script 'fixture_notes', ",
              "lies over what takes clicks: the button 'fixture_noted' (", " points under it)\n"},
             {"): wait screen main-menu\n  the box of the text \"Words under\" (DynamicWidget 'under' of the "
              "script "
              "'fixture_notes', ",
              "lies over what takes clicks: the button 'fixture_topping' (drawn over its words)\n"},
             {"LAYOUT at line 13 (chapter menu, update ",
              "): click button fixture_veiled\n  the button 'fixture_veiled' is covered: ",
              " lie under DynamicWidget 'fixture_veil' of the script 'main_menu' (", ", drawn over it)\n"},
             {"LAYOUT at line 15 (chapter menu, update ",
              "): wait updates 300\n  the text \"A word passing by the edge\" (DynamicWidget 'passing' of "
              "the "
              "script 'fixture_notes', ",
              "leaves the screen: ", " to the right\n"},
         }) {
        size_t at = 0;
        for (const std::string& line : finding) {
            at = run.out.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << run.out;
        }
    }
    EXPECT_NE(run.out.find("layout: 4 findings\n"), std::string::npos) << run.out;
    for (const char* clean :
         {"fixture_glazed' is", "fixture_aside", "A note beside", "A word passing inside", "confirm_menu"})
        EXPECT_EQ(run.out.find(clean), std::string::npos) << clean << "\n" << run.out;

    // The rules left out, the check finds what it found before them: nothing here.
    std::vector<std::string> without = checked;
    for (const char* rule : {"opaque-covers", "text-boxes", "passing-texts"})
        without.insert(without.end(), {"--skip-layout-rule", rule});
    const RunResult before = Play(route, without);
    EXPECT_EQ(before.status, 0) << before.out << before.err;
    EXPECT_EQ(before.out.find("LAYOUT"), std::string::npos) << before.out;

    const RunResult unknown = Play(route, {"--check-layout", "--skip-layout-rule", "covers"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(
        unknown.err.find("--skip-layout-rule takes a rule of the layout check (opaque-covers, text-boxes, "
                         "passing-texts, drawn-texts, points), not 'covers'"),
        std::string::npos)
        << unknown.err;
    EXPECT_EQ(unknown.out, "");
}

// The knots' word on what to do three times as long, and its box set above the board rather
// than beside it: the box, which grows with the word, lies over the top rows of the pieces it
// speaks of and runs under Skip. The game's own word, in its own place, stands clear.
TEST(PlayRouteTool, TheTextBoxesRuleFindsAGrownIntroOverThePiecesAndUnderSkip) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    const std::string once =
        "Someone tied the mooring knot all wrong. Click the pieces to turn them until the "
        "knot is whole.";
    const auto setValue = [](std::string* text, const std::string& tag, const std::string& value) {
        const std::string key = "tag=\"" + tag + "\" value=\"";
        const size_t at = text->find(key);
        ASSERT_NE(at, std::string::npos) << tag;
        const size_t end = text->find('"', at + key.size());
        text->replace(at + key.size(), end - at - key.size(), value);
    };
    const auto tripled = [&](std::string* texts) {
        setValue(texts, "harbour_knots_intro", once + " " + once + " " + once);
    };
    const auto aboveTheBoard = [&](std::string* constants) {
        setValue(constants, "harbour_knots_intro-x", "380");
        setValue(constants, "harbour_knots_intro-y", "12");
    };
    const std::string longer =
        EditedGame("route-layout-knots-game",
                   {{"properties/localization.xml", tripled}, {"properties/constants.xml", aboveTheBoard}});
    ASSERT_FALSE(longer.empty());
    const std::string route = RouteFile(
        "layout-knots", "chapter knots\nwait screen logo\nclick at 640 360\nwait screen splash\n"
                        "click at 640 360\nwait screen splash2\nclick at 640 360\nwait screen title\n"
                        "type Pat\nkey Return\nwait screen main-menu\nclick button play\n"
                        "wait screen chooser\nclick button ok\nwait scene harbour\nwait screen scene\n"
                        "click at 640 360\nwait entity knot_board\n"
                        "click entity knot_board\nwait screen popup\nwait updates 60\n");
    const RunResult run = Play(route, {"--game", longer, "--check-layout"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    size_t at = 0;
    for (const std::string& line :
         {std::string("LAYOUT at line 20 (chapter knots, update "),
          "): wait screen popup\n  the box of the text \"" + once + " " + once,
          std::string("(DynamicWidget 'line' of the script 'dialog', "),
          std::string("lies over what takes clicks: "),
          std::string("the piece 'mg_tile_1_2' (625 of its 625 points under it)"),
          std::string("the piece 'mg_tile_1_4' (625 of its 625 points under it)"),
          std::string("the hud 'skip' (drawn over its words)\n"), std::string("layout: 1 finding\n")}) {
        at = run.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("mg_tile_3_"), std::string::npos) << run.out;

    const RunResult clean = Play(route, {"--check-layout"});
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    EXPECT_EQ(clean.out.find("LAYOUT"), std::string::npos) << clean.out;
}

namespace {

// The steps from the start-up road to the main menu of a new player, Pat.
const char* const kRoadToTheMainMenu =
    "wait screen logo\nclick at 640 360\nwait screen splash\nclick at 640 360\n"
    "wait screen splash2\nclick at 640 360\nwait screen title\ntype Pat\n"
    "key Return\nwait screen main-menu\nwait updates 60\n";

// The lines of the report that follow a layout finding and hold the text.
std::vector<std::string> Findings(const std::string& out, const std::string& holding) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    std::string line, previous;
    while (std::getline(lines, line)) {
        if (previous.rfind("LAYOUT at line ", 0) == 0 && line.find(holding) != std::string::npos)
            found.push_back(previous + "\n" + line);
        previous = line;
    }
    return found;
}

} // namespace

// The sample game with a main menu that shows, besides its own, a button whose label is far
// wider than its picture and one standing half off the screen's right edge, and the options
// with a slider's label longer than the dialog has room for on its left. The texts the code
// draws are named with their steps and widgets; the menu's and the options' own labels, which
// fit, are not. Left out, the rule finds nothing; an unknown rule is refused.
TEST(PlayRouteTool, TheLayoutCheckNamesTextsTheCodeDrawsOutOfTheirWidgetsOrTheScreen) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    namespace fs = std::filesystem;
    const fs::path folder = MakeTestFolder("route-drawn-texts-game");
    std::error_code error;
    fs::copy(fs::path(BW_SOURCE_DIR) / "content" / "data", folder / "data", fs::copy_options::recursive,
             error);
    ASSERT_FALSE(error) << error.message();
    const auto edit = [&](const char* file, const std::string& from, const std::string& to) {
        const fs::path path = folder / "data" / "properties" / file;
        std::string text = ReadTestFile(path.string());
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        ASSERT_TRUE(WriteTestFile(path.string(), text));
    };
    edit("localization.xml", "<id tag=\"mouse_speed\" value=\"Mouse speed\"/>",
         "<id tag=\"mouse_speed\" value=\"The speed of the mouse pointer\"/>\n"
         "<id tag=\"fixture_long\" value=\"A label far too long for its button\"/>\n"
         "<id tag=\"fixture_edge\" value=\"Edge\"/>");
    edit("animations-menus.xml", "<add button=\"play\" ",
         "<add button=\"fixture_long\" type=\"menu\" text=\"fixture_long\" x=\"300\" y=\"200\" "
         "align=\"center\" valign=\"center\"/>\n"
         "<add button=\"fixture_edge\" type=\"menu\" text=\"fixture_edge\" x=\"1270\" y=\"200\" "
         "align=\"center\" valign=\"center\"/>\n"
         "<add button=\"play\" ");
    fs::create_directories(folder / "game");
    fs::copy_file(fs::path(BW_GAME_DIR) / "bass.dll", folder / "game" / "bass.dll", error);
    ASSERT_FALSE(error) << error.message();
    const RunResult pak =
        RunTool(std::string(BW_TOOLS_DIR) + "/pak",
                {"create", (folder / "game" / "main.pak").string(), (folder / "data").string()});
    ASSERT_EQ(pak.status, 0) << pak.out << pak.err;

    const std::string route = RouteFile("drawn-texts", std::string("chapter menu\n") + kRoadToTheMainMenu +
                                                           "chapter options\nclick button options\n"
                                                           "wait screen options\nwait updates 40\n");
    const std::vector<std::string> game = {"--game", (folder / "game").string(), "--wait-updates", "600"};
    std::vector<std::string> checked = game;
    checked.insert(checked.end(), {"--check-layout", "--skip-layout-rule", "points"});
    const RunResult run = Play(route, checked);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::vector<std::string> drawn = Findings(run.out, " drawn by ");
    const std::vector<std::string> expected = {
        "\\(chapter menu, update \\d+\\): .*\n  the text \"A label far too long for its button\" drawn by "
        "ButtonWidget "
        "button 'fixture_long' of the script 'main_menu' \\(\\d+ x \\d+ px at \\d+, \\d+\\) leaves the "
        "picture of "
        "its widget \\(\\d+ x \\d+ px at \\d+, \\d+\\): \\d+ px to the left, \\d+ px to the right",
        "\\(chapter menu, update \\d+\\): .*\n  the text \"Edge\" drawn by ButtonWidget button "
        "'fixture_edge' "
        "of the "
        "script 'main_menu' .* leaves the screen: \\d+ px to the right",
        "\\(chapter options, update \\d+\\): .*\n  the text \"The speed of the mouse pointer\" drawn by "
        "OptionsMenu "
        ".* leaves the picture of its widget .*: \\d+ px to the left",
    };
    ASSERT_EQ(drawn.size(), expected.size()) << run.out;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(std::regex_search(drawn[i], std::regex(expected[i]))) << drawn[i];
    for (const char* clean : {"\"Play\"", "\"Music\"", "\"Sounds\""})
        EXPECT_EQ(run.out.find(std::string("the text ") + clean), std::string::npos) << clean << "\n"
                                                                                     << run.out;

    std::vector<std::string> skipped = checked;
    skipped.insert(skipped.end(), {"--skip-layout-rule", "drawn-texts"});
    const RunResult without = Play(route, skipped);
    EXPECT_EQ(without.status, 0) << without.out << without.err;
    EXPECT_EQ(without.out.find("LAYOUT"), std::string::npos) << without.out;

    const RunResult unknown = Play(route, {"--check-layout", "--skip-layout-rule", "colours"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(
        unknown.err.find("--skip-layout-rule takes a rule of the layout check (opaque-covers, text-boxes, "
                         "passing-texts, drawn-texts, points), not 'colours'"),
        std::string::npos)
        << unknown.err;
    EXPECT_EQ(unknown.out, "");
}

// The harbour as a new player first meets it, clicked and dragged by coordinates: a point on
// the inventory bar's empty slot, one on the tide dial's intro and a drag on the dial that ends
// on the bar are named with their steps and what they land on; a point on the sky, a dialog clicked away, a
// drag from one window of the dial to the next (the window it takes out of the way) and a click beside the
// popup are not. Left out, the rule finds nothing.
TEST(PlayRouteTool, TheLayoutCheckNamesPointsThatLandOnTheBarOrATextsBoxInsteadOfThePlay) {
    if (kSanitized) GTEST_SKIP() << "played by the normal build";
    const std::string route = RouteFile(
        "points", std::string("chapter start-up\n") + kRoadToTheMainMenu +
                      "click button play\nwait screen chooser\nclick button ok\n"
                      "wait scene harbour\nwait screen scene\nwait updates 60\nclick at 640 360\n"
                      "wait updates 60\n"
                      "chapter points harbour\nclick at 680 675\nclick at 640 200\n"
                      "click entity tide_post\nwait screen popup\nwait updates 60\nclick at 640 130\n"
                      "drag at 660 255 onto at 760 255\ndrag at 520 255 onto at 1000 700\n"
                      "click at 20 300\nwait screen scene\n");
    const std::vector<std::string> checked = {"--check-layout", "--skip-layout-rule", "drawn-texts"};
    const RunResult run = Play(route, checked);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::vector<std::string> points = Findings(run.out, "the point ");
    ASSERT_EQ(points.size(), 3u) << run.out;
    EXPECT_TRUE(std::regex_search(points[0],
                                  std::regex("^LAYOUT at line 22 \\(chapter points, update \\d+\\): click at "
                                             "680 675\n  the point 680, 675 of the click lands on the "
                                             "inventory bar \\(its picture: PassiveWidget in Inventory\\)$")))
        << points[0];
    EXPECT_TRUE(
        std::regex_search(points[1], std::regex("^LAYOUT at line 27 \\(chapter points, update \\d+\\): click "
                                                "at 640 130\n  the point 640, 130 of the click lands on a "
                                                "text's box \\(DynamicWidget in AnimationWidget 'dialog', "
                                                "\"The tide post has stopped")))
        << points[1];
    EXPECT_TRUE(std::regex_search(
        points[2], std::regex("^LAYOUT at line 29 \\(chapter points, update \\d+\\): drag at 520 "
                              "255 onto at 1000 700\n  the point 1000, 700 where the drag "
                              "ends lands on the inventory bar")))
        << points[2];

    std::vector<std::string> skipped = checked;
    skipped.insert(skipped.end(), {"--skip-layout-rule", "points"});
    const RunResult without = Play(route, skipped);
    EXPECT_NE(without.out.find("route played to its end"), std::string::npos) << without.out;
    EXPECT_TRUE(Findings(without.out, "the point ").empty()) << without.out;
}
