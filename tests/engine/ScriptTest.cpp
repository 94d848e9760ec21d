#include "engine/Script.h"

#include "tests/support/TestEnv.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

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

TEST_F(ScriptCache, AReplacedScriptStaysAsItWasForWhoeverRunsIt) {
    Script& first = GetScript("a");
    const std::vector<ScriptCommand>* commands = &first.mCommands;
    Script& second = Define("a", {Command("wait", {}, {Command("pause", {{"time", "2"}})})});
    const ScriptCommand* inner = &second.mCommands[0].mChildren[0];
    Script& third = Define("a", {Command("stop", {})});
    EXPECT_EQ(&GetScript("a"), &third);
    EXPECT_EQ(FindScript("a"), &third);
    // The earlier ones are untouched: a position inside them stays good.
    EXPECT_EQ(commands, &first.mCommands);
    EXPECT_TRUE(first.mCommands.empty());
    EXPECT_EQ(inner->mWord, "pause");
    EXPECT_EQ(GetScriptNames(), std::vector<std::string>{"a"});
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

// A walk cut short by the guard (a cycle met again above it, or the depth) is handed on, but
// not kept as the table of the script it cut: that script, collected itself, gets every name.
TEST_F(ScriptCache, ATableCutShortByTheGuardIsNotKept) {
    Define("a", {Command("sound", {{"name", "a_snd"}}), Command("call", {{"animation", "b"}})});
    Define("b", {Command("sound", {{"name", "b_snd"}}), Command("call", {{"animation", "a"}})});
    AssetTables fromA;
    CollectScriptAssetsByName("a", fromA);
    EXPECT_EQ(fromA.mSounds, (Names{"a_snd", "b_snd"}));
    EXPECT_TRUE(FindScript("a")->mAssets.mCollected);
    EXPECT_FALSE(FindScript("b")->mAssets.mCollected);
    AssetTables fromB;
    CollectScriptAssetsByName("b", fromB);
    EXPECT_EQ(fromB.mSounds, (Names{"a_snd", "b_snd"}));
    EXPECT_TRUE(FindScript("b")->mAssets.mCollected);

    // A chain deeper than the walk goes: whatever the depth cut is kept by none.
    for (int i = 0; i < 66; ++i)
        Define("s" + std::to_string(i), {Command("sound", {{"name", "snd" + std::to_string(i)}}),
                                         Command("call", {{"animation", "s" + std::to_string(i + 1)}})});
    AssetTables deep;
    CollectScriptAssetsByName("s0", deep);
    EXPECT_EQ(deep.mSounds.count("snd63"), 1u);
    EXPECT_EQ(deep.mSounds.count("snd64"), 0u);
    EXPECT_FALSE(FindScript("s2")->mAssets.mCollected);
    AssetTables shorter;
    CollectScriptAssetsByName("s2", shorter);
    EXPECT_EQ(shorter.mSounds.size(), 64u);
    EXPECT_EQ(shorter.mSounds.count("snd65"), 1u);
    EXPECT_TRUE(FindScript("s2")->mAssets.mCollected);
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

// Under ThreadSanitizer in the test script: the loading thread stores scripts while the main
// thread looks them up and runs through what it found, and two loader threads collect the
// same script's assets at once.
TEST_F(ScriptCache, LoaderThreadStoresWhileTheMainThreadLooksUpAndLoadersCollect) {
    Define("shared", {Command("sound", {{"name", "a"}}), Command("voice", {{"name", "b"}})});
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 2000; ++i)
            Define(i % 2 ? "title" : "s" + std::to_string(i % 50), {Command("wait", {})});
        done = true;
    });
    std::thread collector([] {
        for (int i = 0; i < 200; ++i) {
            AssetTables out;
            CollectScriptAssetsByName("shared", out);
        }
    });
    size_t seen = 0;
    // At least one pass, as the loader may be done before this thread first looks.
    do {
        const Script& title = GetScript("title");
        seen += title.mCommands.size();
        if (const Script* other = FindScript("s0")) seen += other->mCommands.size();
        AssetTables out;
        CollectScriptAssetsByName("shared", out);
        seen += out.mSounds.size();
    } while (!done);
    loader.join();
    collector.join();
    EXPECT_EQ(GetScript("title").mCommands.size(), 1u);
    EXPECT_GT(seen, 0u);
}
