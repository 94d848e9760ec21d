// The script runner as content authors use it: listing a library, running a script with and
// without a trace, and the messages for what it cannot run.
#include "tests/support/RunTool.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Drives the script-run program from BW_TOOLS_DIR with argument lists and compares its exit
// status, standard output and error text. The small cases run on a content folder that Folder
// writes with a single animations.xml, so their output is compared whole. The showcase case reads
// the source tree's content and the built game folder, and checks chosen lines only.
RunResult RunScript(const std::vector<std::string>& args) {
    return RunTool(std::string(BW_TOOLS_DIR) + "/script-run", args);
}

// Scripts are passed with apostrophes, which spares the C++ literals their escapes. Every
// apostrophe becomes a double quote, so no script text here can contain a real one. A failed write
// is recorded, but the folder is still returned and the test goes on.
std::string Folder(const std::string& name, const std::string& scripts) {
    const std::string folder = MakeTestFolder(name);
    std::string text = "<animations>" + scripts + "</animations>";
    for (char& c : text)
        if (c == '\'') c = '"';
    EXPECT_TRUE(WriteTestFile(folder + "/properties/animations.xml", text));
    return folder;
}

TEST(ScriptRunTool, ListsTheLibrarysScriptsInByteOrder) {
    // The names are out of order and of mixed case on purpose: 'J' is a smaller byte than 'i', so
    // Jump comes first, where an order ignoring case would start with idle.
    const std::string folder = Folder("script-run-list", "<animation name='walk'/><animation name='Jump'/>"
                                                         "<animation name='idle'><wait/></animation>");
    const RunResult run = RunScript({folder, "--list"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Jump\nidle\nwalk\n");
}

TEST(ScriptRunTool, PrintsTheStateAtTheEndOrAfterEveryUpdate) {
    const std::string folder = Folder(
        "script-run-trace", "<animation name='go'><define speed='5'/><move id='self' x='10' speed='speed'/>"
                            "<wait/><set id='self' property='opacity' value='0.5'/></animation>");
    // Without --trace only the state after the last update is printed. The script is already done
    // at update 2, so the third changes nothing.
    RunResult run = RunScript({folder, "go", "--updates", "3"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "after update 3: finished\n"
                       "  variable speed = 5\n"
                       "  object self: x=10 y=0 width=0 height=0 opacity=0.5 angle=0 scale=1,1 frame=0\n");
    // A trace also reports the state before the first update, so two updates give three blocks. At
    // speed 5 the move to x=10 passes 0, 5 and 10.
    run = RunScript({folder, "go", "--trace", "--updates", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "after update 0: waiting (state 2)\n"
                       "  variable speed = 5\n"
                       "  object self: x=0 y=0 width=0 height=0 opacity=1 angle=0 scale=1,1 frame=0\n"
                       "after update 1: waiting (state 2)\n"
                       "  variable speed = 5\n"
                       "  object self: x=5 y=0 width=0 height=0 opacity=1 angle=0 scale=1,1 frame=0\n"
                       // The widget's own motions step before its script looks.
                       "after update 2: finished\n"
                       "  variable speed = 5\n"
                       "  object self: x=10 y=0 width=0 height=0 opacity=0.5 angle=0 scale=1,1 frame=0\n");
}

TEST(ScriptRunTool, TheSampleShowcaseRunsToItsEndFromTheFoldersAndFromThePack) {
    const std::string data = std::string(BW_SOURCE_DIR) + "/content/data";
    const RunResult list = RunScript({data, "--list"});
    EXPECT_EQ(list.status, 0) << list.err;
    // The newlines on both sides keep "showcase" from matching inside "showcase_motion". They also
    // mean that a name on the very first line would not be found.
    for (const char* name : {"popup_intro", "transition", "showcase", "showcase_motion", "showcase_fades",
                             "showcase_loops", "showcase_branch", "showcase_objects"})
        EXPECT_NE(list.out.find(std::string("\n") + name + "\n"), std::string::npos) << name;
    // The built game folder holds the same library in main.pak.
    EXPECT_EQ(RunScript({BW_GAME_DIR, "--list"}).out, list.out);

    const RunResult run = RunScript({data, "showcase", "--updates", "2000"});
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(run.out.rfind("after update 2000: finished\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("variable done = true\n"), std::string::npos) << run.out;
    // The trailing space rules out longer numbers such as 4500. The angle is past 360, so it must
    // be printed without wrapping.
    EXPECT_NE(run.out.find("angle=450 "), std::string::npos) << run.out;

    const RunResult objects = RunScript({data, "showcase_objects", "--updates", "300"});
    EXPECT_EQ(objects.status, 0) << objects.err;
    EXPECT_EQ(objects.out.rfind("after update 300: finished\n", 0), 0u) << objects.out;
    EXPECT_NE(objects.out.find("variable label = Score: 100\n"), std::string::npos) << objects.out;
    EXPECT_NE(objects.out.find("object ball: x=20 y=140 "), std::string::npos) << objects.out;
}

TEST(ScriptRunTool, WhatItCannotRunIsAMessageAndAFailingStatus) {
    const std::string folder = Folder("script-run-errors", "<animation name='a'/>");
    const std::string empty = MakeTestFolder("script-run-empty");
    // Status 1 is for a folder or script that cannot be used, 2 for a wrong command line.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{folder, "b"}, 1, "has no script named \"b\""},
        {{empty, "a"}, 1, "is not a content folder"},
        {{empty + "/nowhere", "--list"}, 1, "is not a folder"},
        {{folder}, 2, "usage"},
        {{folder, "a", "--updates"}, 2, "--updates takes"},
        {{folder, "a", "--updates", "-1"}, 2, "--updates takes"},
        {{folder, "a", "--updates", "12x"}, 2, "--updates takes"},
        {{folder, "a", "--list"}, 2, "usage"},
        {{folder, "a", "b"}, 2, "usage"},
        {{folder, "a", "--fast"}, 2, "usage"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunScript(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A failed run must leave standard output empty, with its message on standard error alone.
        EXPECT_EQ(run.out, "") << c.message;
    }
}

} // namespace
