/*
 * Checks how AnimationStats turns animation files into scripts, covering nesting, redefinition,
 * includes and broken input. Library writes the files for one test, and its Read runs the reader
 * over them. The scripts outlive the reader in shared storage, which Library empties before and
 * after each test. The tests then look scripts up by name and compare their command trees as text
 * made by Words.
 */
#include "engine/AnimationStats.h"

#include "engine/LoadingStep.h"
#include "framework/KivoAppBase.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Kept outside any function because the hook takes no argument through which a counter could be
// passed.
int gSteps = 0;
void CountStep() {
    ++gSteps;
}

// Writes the library's files below a fresh folder's "properties/" and reads them there.
class Library {
public:
    Library(const std::string& test, const std::map<std::string, std::string>& files)
        : mFolder(MakeTestFolder(test)) {
        for (const auto& [name, text] : files)
            EXPECT_TRUE(WriteTestFile(mFolder + "/properties/" + name, text));
        ResetScripts();
    }
    ~Library() { ResetScripts(); }

    int Read(bool countOnly) {
        // Declared before the reader because the constructor does all the reading. It is also
        // destroyed after the reader.
        InFolder in(mFolder);
        AnimationStats reader(countOnly);
        return reader.mCount;
    }

private:
    std::string mFolder;
};

// Each command is followed by a space, also the last one inside brackets. A loop holding sound and
// wait therefore prints as "loop(sound wait ) ".
std::string Words(const std::vector<ScriptCommand>& commands) {
    std::string out;
    for (const ScriptCommand& c : commands) {
        out += c.mWord;
        if (!c.mChildren.empty()) out += "(" + Words(c.mChildren) + ")";
        out += " ";
    }
    return out;
}

} // namespace

TEST(AnimationStats, CommandsNestWithConditionsMovedOutAndARedefinitionReplaces) {
    Library library("animations-commands", {{"animations.xml", R"(<animations>
  <animation name="a"><wait if="x" time="5" /><loop unless="y"><sound name="s"/><wait/></loop></animation>
  <animation name="b"><first/></animation>
  <animation name="b"><second/></animation>
</animations>)"}});
    gSteps = 0;
    SetLoadingStepHook(&CountStep);
    library.Read(false);
    // The hook is shared state, so it is removed before later tests read their own files.
    SetLoadingStepHook(nullptr);
    // One step for each animation element: "a" and both definitions of "b", although the second
    // replaces the first.
    EXPECT_EQ(gSteps, 3);

    ASSERT_TRUE(HasScript("a"));
    const Script& a = GetScript("a");
    EXPECT_EQ(Words(a.mCommands), "wait loop(sound wait ) ");
    EXPECT_EQ(a.mCommands[0].mIfText, "x");
    // Neither the condition nor the mark of " />" is an attribute.
    EXPECT_EQ(a.mCommands[0].mAttributes, (std::map<std::string, std::string>{{"time", "5"}}));
    EXPECT_EQ(a.mCommands[1].mUnlessText, "y");
    EXPECT_TRUE(a.mCommands[1].mAttributes.empty());
    EXPECT_EQ(Words(GetScript("b").mCommands), "second ");
}

TEST(AnimationStats, IncludesAreReadAfterTheirFileOnceEachAndCountedInCountOnlyMode) {
    Library library("animations-includes", {{"animations.xml", R"(<animations>
  <animation name="a"><include file="more.xml"/><step/></animation>
  <animation name="b"/><animation name="c"/>
</animations>)"},
                                            {"more.xml", R"(<animations><include file="animations.xml"/>
  <animation name="d"><x/></animation><animation name="e"/></animations>)"}});
    // Three scripts come from the first file and two from the included one. Counting stores none
    // of them, as the next check shows.
    EXPECT_EQ(library.Read(true), 5);
    EXPECT_FALSE(HasScript("a"));

    library.Read(false);
    // The include did not close "a"; the cycle back to animations.xml is not followed.
    EXPECT_EQ(Words(GetScript("a").mCommands), "step ");
    EXPECT_EQ(Words(GetScript("d").mCommands), "x ");
    EXPECT_TRUE(HasScript("e"));
}

TEST(AnimationStats, CommandsOutsideAScriptAreIgnoredAndANestedScriptOfTheSameNameIsSafe) {
    Library library("animations-stray", {{"animations.xml", R"(<animations>
  <stray><inner/></stray>
  <animation name="a"><one><animation name="a"><two/></animation><three/></one></animation>
  <animation name="cut"><open>)"}});
    // Whatever the reader prints is dropped. GetCapturedStderr must still be called, since
    // googletest allows only one stderr capture at a time.
    testing::internal::CaptureStderr();
    library.Read(false);
    testing::internal::GetCapturedStderr();
    // The outer "a" ends last and keeps its commands; the cut-off script keeps what was read.
    EXPECT_EQ(Words(GetScript("a").mCommands), "one(three ) ");
    EXPECT_EQ(Words(GetScript("cut").mCommands), "open ");
    EXPECT_FALSE(HasScript(""));
}

TEST(AnimationStats, EachBrokenFileIsReportedOnceAndTheFilesAfterItAreRead) {
    // Two files break in different ways: animations.xml closes a script while "oops" is still
    // open, and broken.xml has a '<' inside the "wait" tag. The includes stand before the first
    // error, so both are already known when it strikes.
    Library library(
        "animations-broken",
        {{"animations.xml", R"(<animations><animation name="ok"><wait/></animation>
<include file="broken.xml"/><include file="after.xml"/>
<animation name="cut"><pause/><oops></animation></animations>)"},
         {"broken.xml", "<animations><animation name=\"half\"><stop/>\n<wait\n</animations>"},
         {"after.xml", R"(<animations><animation name="after"><stop/></animation></animations>)"}});
    KivoAppBase app; // the readers report through the application's error box
    testing::internal::CaptureStderr();
    library.Read(false);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Words(GetScript("ok").mCommands), "wait ");
    EXPECT_EQ(Words(GetScript("cut").mCommands), "pause oops ");
    // Commands completed before the error are kept, but the unfinished "wait" tag adds none.
    EXPECT_EQ(Words(GetScript("half").mCommands), "stop ");
    EXPECT_EQ(Words(GetScript("after").mCommands), "stop ");
    auto count = [&](const std::string& text) {
        int n = 0;
        // The search resumes one character after each hit, so every occurrence in the output is
        // counted.
        for (size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + 1))
            ++n;
        return n;
    };
    // One report for each broken file. The two checks below make sure that each report names its
    // own file, and only once.
    EXPECT_EQ(count("FATAL ERROR"), 2) << errors;
    EXPECT_EQ(count("animations.xml"), 1) << errors;
    EXPECT_EQ(count("broken.xml"), 1) << errors;
}

TEST(AnimationStats, AnIncludeOutsideTheContentFolderIsSkipped) {
    // File names are joined to "properties/", so "../outside.xml" really is written, one level
    // above that folder. Its script can therefore be absent only because the include was refused,
    // not because the file is missing.
    Library library("animations-outside",
                    {{"animations.xml", R"(<animations><include file="../outside.xml"/>
<include file="/etc/hostname"/><include file="sub/inner.xml"/></animations>)"},
                     {"../outside.xml", R"(<animations><animation name="outside"/></animations>)"},
                     {"sub/inner.xml", R"(<animations><animation name="inner"/></animations>)"}});
    library.Read(false);
    EXPECT_FALSE(HasScript("outside"));
    EXPECT_TRUE(HasScript("inner"));
}
