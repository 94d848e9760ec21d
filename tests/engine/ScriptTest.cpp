#include "engine/Script.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

ScriptCommand Command(const std::string& word, std::map<std::string, std::string> attributes,
                      std::vector<ScriptCommand> children = {}) {
    ScriptCommand command;
    command.mWord = word;
    command.mAttributes = std::move(attributes);
    command.mChildren = std::move(children);
    return command;
}

Script& Define(const std::string& name, std::vector<ScriptCommand> commands) {
    Script script;
    script.mName = name;
    script.mCommands = std::move(commands);
    return StoreScript(std::move(script));
}

using Names = std::set<std::string>;

class ScriptCache : public testing::Test {
protected:
    void SetUp() override { ResetScripts(); }
    void TearDown() override {
        ResetScripts();
        Assets::ResetTables();
    }
};

} // namespace

TEST_F(ScriptCache, LookupsEnterOnlyThroughGetScript) {
    EXPECT_FALSE(HasScript("a"));
    EXPECT_EQ(FindScript("a"), nullptr);
    EXPECT_FALSE(HasScript("a"));
    Script& a = GetScript("a");
    EXPECT_TRUE(a.mCommands.empty());
    EXPECT_EQ(a.mName, "a");
    EXPECT_TRUE(HasScript("a"));
    EXPECT_EQ(FindScript("a"), &a);
    EXPECT_FALSE(HasScript("b"));
}

TEST_F(ScriptCache, TheWalkPassesVariablesAsEachWordSays) {
    Define("played", {Command("sound", {{"name", "colour"}}), Command("sound", {{"name", "x"}})});
    Define("called", {Command("voice", {{"name", "who"}})});
    Define("overlaid", {Command("sound", {{"name", "id"}}), Command("sound", {{"name", "tint"}})});
    Script& main = Define(
        "main",
        {Command("define", {{"s", "bell"}, {"who", "wren"}}), Command("sound", {{"name", "s"}}),
         Command("sound", {{"name", "plain"}}),
         Command("play", {{"animation", "played"}, {"x", "3"}, {"id", "k"}, {"colour", "red"}}),
         Command("call", {{"animation", "called"}, {"who", "who"}}),
         Command("overlay", {{"animation", "overlaid"}, {"id", "k"}, {"tint", "blue"}}),
         Command("group", {},
                 {Command("add", {{"button", "ok"}, {"type", "Big"}}), Command("voice", {{"name", "s"}})}),
         Command("play", {{"animation", "nowhere"}})});
    AssetTables out;
    CollectScriptAssets(main, out);
    // "play" passes only colour; "call" shares the caller's variables; "overlay" drops id.
    EXPECT_EQ(out.mSounds, (Names{"bell", "plain", "red", "x", "id", "blue"}));
    EXPECT_EQ(out.mVoices, (Names{"wren", "bell"}));
    EXPECT_EQ(out.mImages, (Names{"BigUp", "BigOver", "BigDown", "BigDisabled"}));
    EXPECT_TRUE(main.mAssets.mCollected);
    EXPECT_FALSE(HasScript("nowhere"));

    // A second collection adds the cached names, even after the commands changed.
    main.mCommands.clear();
    AssetTables again;
    CollectScriptAssets(main, again);
    EXPECT_EQ(again.mSounds, out.mSounds);
}

TEST_F(ScriptCache, AScriptThatReachesItselfWithVariablesEnds) {
    Define("loop",
           {Command("sound", {{"name", "n"}}), Command("play", {{"animation", "loop"}, {"n", "again"}})});
    AssetTables out;
    CollectScriptAssetsByName("loop", out);
    EXPECT_EQ(out.mSounds, (Names{"n", "again"}));
}

TEST_F(ScriptCache, OnlyDeferredImagesAreListed) {
    const std::string folder = MakeTestFolder("script-images");
    ASSERT_TRUE(WriteTestFile(folder + "/properties/assets.xml",
                              "<assets><game><dynamic path=\"rooms/\"/>"
                              "<image name=\"forest\" path=\"images/rooms\"/></game></assets>"));
    {
        InFolder in(folder);
        Assets second(false);
    }
    ASSERT_TRUE(Assets::IsDeferredImage("forest"));
    Script& script =
        Define("s", {Command("show", {{"image", "forest"}}), Command("show", {{"image", "logo"}}),
                     Command("sound", {{"name", "n"}, {"image", "forest"}})});
    AssetTables out;
    CollectScriptAssets(script, out);
    // A deferred image wins over the word: that "sound" lists its image, not its sound.
    EXPECT_EQ(out.mImages, (Names{"forest"}));
    EXPECT_TRUE(out.mSounds.empty());
}
