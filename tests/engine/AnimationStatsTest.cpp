#include "engine/AnimationStats.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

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
        InFolder in(mFolder);
        AnimationStats reader(countOnly);
        return reader.mCount;
    }

private:
    std::string mFolder;
};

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
    AnimationStats::SetLoadingStepHook(&CountStep);
    library.Read(false);
    AnimationStats::SetLoadingStepHook(nullptr);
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
    testing::internal::CaptureStderr();
    library.Read(false);
    testing::internal::GetCapturedStderr();
    // The outer "a" ends last and keeps its commands; the cut-off script keeps what was read.
    EXPECT_EQ(Words(GetScript("a").mCommands), "one(three ) ");
    EXPECT_EQ(Words(GetScript("cut").mCommands), "open ");
    EXPECT_FALSE(HasScript(""));
}
