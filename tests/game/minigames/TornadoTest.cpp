// The tornado on a small storm of its own: three waves laid out by the scene-instances of one
// hidden-object picture, played through the real widget manager with scripts that take a few
// updates and then signal as the game's do; then the sample game's storm of gulls on its own
// content.
#include "game/minigames/Tornado.h"

#include "base/Utilities.h"
#include "engine/Localization.h"
#include "game/scenes/HudCountdownList.h"
#include "game/shell/HiddenObjectStats.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

using minigametest::MinigameFixture;

// Six objects along the top, one value per wave: gull 2,2,1; hat 2,0,1 (hit inside its
// triangle only); crate 1,1,0; barrel, boot 1,0,0; plank 1,2,0. Wave 3 has nothing to catch.
const char* const kObjects = R"(
<object name='gull' image='red' x='20' y='20'><object-instance value='2'/><object-instance value='2'/><object-instance value='1'/></object>
<object name='hat' image='red' x='150' y='20'><object-instance value='2'/><object-instance value='0'/><object-instance value='1'/>
  <point x='150' y='20'/><point x='250' y='20'/><point x='150' y='120'/></object>
<object name='crate' image='red' x='280' y='20'><object-instance value='1'/><object-instance value='1'/><object-instance value='0'/></object>
<object name='barrel' image='red' x='410' y='20'><object-instance value='1'/></object>
<object name='boot' image='red' x='540' y='20'><object-instance value='1'/></object>
<object name='plank' image='red' x='670' y='20'><object-instance value='1'/><object-instance value='2'/></object>
)";

const char* const kLibrary = R"(
<animation name='mg_tornado_house_start'><persist/></animation>
<animation name='mg_tornado_house_shake'><persist/></animation>
<animation name='mg_tornado_house_fall'><pause time='3'/><signal message='house-gone'/><persist/></animation>
<animation name='mg_tornado_object'><persist/></animation>
<animation name='mg_tornado_object_float'><persist/></animation>
<animation name='mg_tornado_object_caught'><pause time='2'/><signal message='got-item'/><pause time='2'/><signal message='removed-item'/></animation>
<animation name='mg_tornado_object_crash'><pause time='2'/><signal message='crash-item'/></animation>
<animation name='mg_tornado_object_disappear'><pause time='2'/><signal message='item-gone'/></animation>
<animation name='character_topdialog'><pause time='20'/></animation>
)";

const char* const kTexts = R"(<localization>
<id tag='tornado_wave1_find_text' value='Catch %d'/><id tag='tornado_wave2_find_text' value='Again %d'/>
<id tag='tornado_wave3_find_text' value='Last %d'/><id tag='tornado_wave1a_find_text' value='One more'/>
<id tag='mg_tornado_reaction1' value='Well caught'/><id tag='mg_tornado_reaction3' value='Nothing to catch'/>
</localization>)";

class TornadoTest : public MinigameFixture {
protected:
    void TearDown() override {
        MinigameFixture::TearDown();
        ClearHiddenObjectScenes();
    }

    // The storm with the picture's instances for the waves named.
    void Load(const std::vector<int>& waves = {1, 2, 3}, const std::string& library = kLibrary) {
        std::string instances;
        for (int wave : waves)
            instances += "<scene-instance name='mg_tornado_wave" + std::to_string(wave) + "'/>";
        ASSERT_TRUE(Write("properties/hiddenobject.xml", "<scenes count='1'><scene background='sky'>" +
                                                             instances + kObjects + "</scene></scenes>"));
        ASSERT_TRUE(Write("properties/localization.xml", kTexts));
        AddImage("sky", 800, 500, 0xFF305070u);
        Content("<scene name='storm' minigame='tornado' background='sky' auto-start='true'>"
                "<effect name='gulls' state='calm'/>"
                "<object name='mg_tornado_cloud_parallax_top'><object-state name='s' image='dot' "
                "clickthrough='true'/></object>"
                "<object name='mg_tornado_house'><object-state name='s' image='red' x='350' "
                "y='350'/></object></scene>",
                "<minigame name='storm' pause='5' next-scene='harbour' waves='3'/>", library);
        HiddenObjectStats hiddenObjects(false);
    }
    Tornado* Open() {
        auto* tornado = dynamic_cast<Tornado*>(Popup("storm"));
        EXPECT_NE(tornado, nullptr);
        return tornado;
    }
    static TornadoObject* Object(Tornado* tornado, const std::string& name) {
        for (TornadoObject* object : tornado->GetObjects())
            if (object->GetName() == name) return object;
        return nullptr;
    }
    // A click at a point of the object's own.
    void ClickOn(TornadoObject* object, float x = 50, float y = 50) {
        ASSERT_NE(object, nullptr);
        const WidgetPoint at = object->LocalToAbsolute(x, y);
        Click(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    static std::vector<std::string> Names(Tornado* tornado) {
        std::vector<std::string> names;
        for (TornadoObject* object : tornado->GetObjects())
            names.push_back(object->GetName());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string ScriptOf(AnimationWidget* widget) {
        return widget != nullptr && widget->mScript != nullptr ? widget->mScript->mName : "-";
    }
    HudCountdownList* PushedList(size_t wave) {
        return wave <= mHud.mPanelWidgets.size()
                   ? dynamic_cast<HudCountdownList*>(mHud.mPanelWidgets[wave - 1])
                   : nullptr;
    }
};

} // namespace

TEST_F(TornadoTest, CatchesCountDownTheListAndTheLastOneEndsTheWaveBeforeTheNextComes) {
    Load();
    Tornado* tornado = Open();
    ASSERT_NE(tornado, nullptr);
    EXPECT_EQ(tornado->GetNextScene(), "harbour");
    EXPECT_EQ(tornado->GetWaveCount(), 3);
    // A fresh storm: Wren's intro above the waves, and wave 1's six objects, two to catch.
    AnimationWidget* intro = tornado->GetLine();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(ScriptOf(intro), "character_topdialog");
    EXPECT_EQ(intro->mVariables["character"], "wren");
    EXPECT_EQ(intro->mVariables["text"], "mg_tornado_intro1_1");
    EXPECT_EQ(intro->mZOrder, 1 << 20);
    EXPECT_EQ(Names(tornado), (std::vector<std::string>{"barrel", "boot", "crate", "gull", "hat", "plank"}));
    EXPECT_EQ(tornado->GetProgress(), (MinigameProgress{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(tornado->GetCatchRemaining(), 2);
    HudCountdownList* list = tornado->GetFindList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetShownText(), "Catch 2");
    // The objects aim at the house's centre; the later objects lie below the earlier ones.
    TornadoObject* gull = Object(tornado, "gull");
    EXPECT_EQ(gull->mVariables["target-x"], "400");
    EXPECT_EQ(gull->mVariables["target-y"], "400");
    EXPECT_EQ(gull->mVariables["correct"], "1");
    EXPECT_EQ(Object(tornado, "crate")->mVariables["correct"], "0");
    const auto& children = tornado->mChildren;
    EXPECT_GT(std::distance(children.begin(), std::find(children.begin(), children.end(), gull)),
              std::distance(children.begin(),
                            std::find(children.begin(), children.end(), Object(tornado, "plank"))));

    // The hat is hit inside its triangle only; the gull anywhere on its picture.
    TornadoObject* hat = Object(tornado, "hat");
    ClickOn(hat, 90, 90);
    EXPECT_EQ(ScriptOf(hat), TornadoObject::kEnterScript);
    ClickOn(hat, 10, 10);
    EXPECT_EQ(ScriptOf(hat), TornadoObject::kCaughtScript);
    EXPECT_FALSE(hat->mMouseVisible);
    Update(3);
    EXPECT_EQ(tornado->GetCatchRemaining(), 1);
    EXPECT_EQ(list->GetShownText(), "One more");
    EXPECT_EQ(tornado->GetProgress()[2], 0u);
    // A vanishing signal while the wave still flies counts for nothing.
    tornado->OnAnimationSignal(Object(tornado, "crate")->mId, "item-gone");
    EXPECT_EQ(tornado->GetWave(), 1);
    ClickOn(gull, 90, 90);
    Update(3);
    EXPECT_EQ(list->GetShownText(), "Well caught");
    EXPECT_EQ(tornado->GetProgress(), (MinigameProgress{1, 0, 0, 1, 1, 1, 1}));
    EXPECT_FALSE(tornado->IsWaveEnding());

    // The last catch's end ends the wave: what still flies vanishes, then wave 2 flies in.
    Update(2);
    EXPECT_TRUE(tornado->IsWaveEnding());
    EXPECT_EQ(tornado->GetFindList(), nullptr);
    // The gull, whose catch ended the wave, finished its own script, and that end was its going;
    // the four decoys vanish.
    EXPECT_EQ(tornado->GetObjectsRemaining(), 4);
    EXPECT_EQ(Names(tornado), (std::vector<std::string>{"barrel", "boot", "crate", "plank"}));
    EXPECT_EQ(ScriptOf(Object(tornado, "boot")), TornadoObject::kDisappearScript);
    Update(3);
    EXPECT_EQ(tornado->GetWave(), 2);
    EXPECT_FALSE(tornado->IsWaveEnding());
    EXPECT_EQ(Names(tornado), (std::vector<std::string>{"crate", "gull", "plank"}));
    EXPECT_EQ(tornado->GetProgress(), (MinigameProgress{2, 1, 1, 1, 1, 1, 1}));
    ASSERT_EQ(mHud.mPanelWidgets.size(), 2u);
    EXPECT_EQ(PushedList(2), tornado->GetFindList());
    EXPECT_EQ(tornado->GetFindList()->GetShownText(), "Again 2");
    EXPECT_EQ(mHud.mPanelPriorities, (std::vector<int>{1, 1}));
}

TEST_F(TornadoTest, EveryCrashShakesTheHouseAndWrenSaysHerThreeLinesInTurnOneAtATime) {
    Load();
    Tornado* tornado = Open();
    ASSERT_NE(tornado, nullptr);
    Update(25); // the intro has ended
    ASSERT_EQ(tornado->GetLine(), nullptr);
    std::vector<std::string> lines;
    for (const char* decoy : {"crate", "barrel", "boot", "plank"}) {
        SCOPED_TRACE(decoy);
        TornadoObject* object = Object(tornado, decoy);
        // It goes once it has crashed.
        const auto word = static_cast<size_t>(object->mProgressIndex);
        ClickOn(object);
        EXPECT_EQ(ScriptOf(object), TornadoObject::kCrashScript);
        tornado->GetHouse()->RunScriptNamed("mg_tornado_house_start");
        Update(3);
        EXPECT_EQ(ScriptOf(tornado->GetHouse()), "mg_tornado_house_shake");
        EXPECT_EQ(tornado->GetProgress()[word], 0u);
        ASSERT_NE(tornado->GetLine(), nullptr);
        lines.push_back(tornado->GetLine()->mVariables["text"]);
        Update(25);
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{"mg_tornado1_1", "mg_tornado1_2", "mg_tornado1_3", "mg_tornado1_1"}));
    // A crash while a line shows shakes the house but starts no line.
    TornadoObject* gull = Object(tornado, "gull");
    tornado->OnAnimationSignal(gull->mId, "crash-item");
    AnimationWidget* line = tornado->GetLine();
    tornado->GetHouse()->RunScriptNamed("mg_tornado_house_start");
    tornado->OnAnimationSignal(gull->mId, "crash-item");
    EXPECT_EQ(tornado->GetLine(), line);
    EXPECT_EQ(tornado->GetLineCounter(), 2);
    EXPECT_EQ(ScriptOf(tornado->GetHouse()), "mg_tornado_house_shake");
    // Crashed decoys are gone, and their words stay 0.
    EXPECT_EQ(Names(tornado), (std::vector<std::string>{"gull", "hat"}));
    EXPECT_EQ(tornado->GetProgress(), (MinigameProgress{1, 0, 1, 0, 0, 0, 0}));
}

TEST_F(TornadoTest, WaveTwoLeftAndEnteredAgainBringsBackOnlyWhatStillFliesFloating) {
    Load();
    // In wave 2 the gull was caught and the crate crashed: only the plank is left.
    World().mMinigames["storm"] = {2, 0, 1, 0, 1, 1, 1};
    Tornado* tornado = Open();
    ASSERT_NE(tornado, nullptr);
    EXPECT_EQ(tornado->GetLine(), nullptr);
    EXPECT_EQ(tornado->GetWave(), 2);
    EXPECT_EQ(Names(tornado), (std::vector<std::string>{"plank"}));
    EXPECT_EQ(ScriptOf(Object(tornado, "plank")), TornadoObject::kFloatScript);
    EXPECT_EQ(tornado->GetCatchRemaining(), 1);
    EXPECT_EQ(tornado->GetFindList()->GetShownText(), "Again 1");
    mScreens.Remove();
    Update();
    EXPECT_EQ(World().mMinigames["storm"], (MinigameProgress{2, 0, 1, 0, 1, 1, 1}));
}

TEST_F(TornadoTest, SavedWavesOutsideTheThreeAndVectorsOfAnotherLengthStartCleanly) {
    const struct {
        MinigameProgress saved;
        int wave;
        size_t objects;
        bool falling;
    } cases[] = {
        {{0, 1, 1}, 1, 6, false},            // below the first: wave 1, dealt afresh
        {{2, 1}, 2, 3, false},               // the wave kept, its words not
        {{4, 0, 0, 0, 0, 0, 0}, 4, 0, true}, // saved while the house fell: it falls again
        {{0xFFFFFFFFu}, 1, 6, false},        // -1
    };
    Load();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.saved));
        World().mMinigames["storm"] = c.saved;
        Tornado* tornado = Open();
        ASSERT_NE(tornado, nullptr);
        EXPECT_EQ(tornado->GetWave(), c.wave);
        EXPECT_EQ(tornado->GetObjects().size(), c.objects);
        EXPECT_EQ(ScriptOf(tornado->GetHouse()) == "mg_tornado_house_fall", c.falling);
        mScreens.Remove();
        Update();
    }
}

TEST_F(TornadoTest, AWaveWithoutItsSceneInstanceIsEmptyAndTheNextComesAtOnce) {
    Load({1, 3});
    World().mMinigames["storm"] = {2};
    Tornado* tornado = Open();
    ASSERT_NE(tornado, nullptr);
    EXPECT_EQ(tornado->GetWave(), 3);
    EXPECT_EQ(tornado->GetObjects().size(), 3u);
}

TEST_F(TornadoTest, AWaveWithNothingToCatchEndsAtOnceAndAfterTheThirdTheHouseFallsIntoTheNextScene) {
    Load();
    World().mMinigames["storm"] = {3};
    Tornado* tornado = Open();
    ASSERT_NE(tornado, nullptr);
    const WeakWidget<Minigame> watched = Watch(tornado);
    EXPECT_TRUE(tornado->IsWaveEnding());
    EXPECT_EQ(PushedList(1)->GetShownText(), "Nothing to catch");
    EXPECT_EQ(Names(tornado), (std::vector<std::string>{"gull", "hat"}));
    EXPECT_EQ(ScriptOf(Object(tornado, "gull")), TornadoObject::kDisappearScript);
    EXPECT_FALSE(Object(tornado, "gull")->mMouseVisible);
    Update(3);
    EXPECT_EQ(tornado->GetWave(), 4);
    EXPECT_EQ(ScriptOf(tornado->GetHouse()), "mg_tornado_house_fall");
    EXPECT_TRUE(mHost.mCalls.empty());
    // The house has fallen: the record's effects are in the universe before the harbour's load
    // reads and saves it, the screen closes, the minigame leaves and the harbour loads.
    Update(4);
    EXPECT_EQ(watched.Get() == nullptr || watched.Get()->mParent == nullptr, true);
    EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"load harbour "}));
    EXPECT_EQ(Entry("gulls").mState, "calm");
    ASSERT_EQ(mScreens.mCloses.size(), 1u);
    EXPECT_EQ(mScreens.mCloses[0], nullptr);
    EXPECT_EQ(mHud.mPanel.back(), "remove 1");
    mScreens.EndClose();
    Update();
    EXPECT_EQ(Entry("gulls").mState, "calm");
    EXPECT_TRUE(World().mMinigames["storm"].empty());
    EXPECT_FALSE(MouseBlocked());
}

TEST_F(TornadoTest, ScriptsThatSayNothingStillLetTheWavesMoveOn) {
    // No scripts of the tornado's at all: every click and every end reports what it stands for.
    Load({1, 2, 3}, "");
    Tornado* tornado = Open();
    ASSERT_NE(tornado, nullptr);
    ClickOn(Object(tornado, "gull"));
    ClickOn(Object(tornado, "hat"), 10, 10);
    Update();
    EXPECT_EQ(tornado->GetWave(), 2);
    EXPECT_EQ(tornado->GetProgress(), (MinigameProgress{2, 1, 1, 1, 1, 1, 1}));
}

TEST_F(TornadoTest, WithoutScriptsTheLastWaveEndsAtOnceAndWithNoFallToWaitForItIsSolved) {
    Load({1, 2, 3}, "");
    World().mMinigames["storm"] = {3};
    Tornado* tornado = Open();
    ASSERT_NE(tornado, nullptr);
    EXPECT_TRUE(tornado->GetObjects().empty());
    EXPECT_GE(UpdatesUntilComplete(tornado, 20), 1);
    EXPECT_EQ(mHost.mCalls, (std::vector<std::string>{"load harbour "}));
}

namespace {

using minigametest::SampleMinigameFixture;

class SampleStorm : public SampleMinigameFixture {};

} // namespace

// The storm as content/data holds it, on the real library: every script it runs signals what
// the waves wait for, so three gusts caught by clicks end in the harbour with the flock settled.
TEST_F(SampleStorm, ThreeGustsCaughtByClicksEndInTheHarbourWithTheFlockSettled) {
    for (const char* script :
         {"mg_tornado_house_start", "mg_tornado_house_shake", "mg_tornado_house_fall", "mg_tornado_object",
          "mg_tornado_object_float", "mg_tornado_object_caught", "mg_tornado_object_crash",
          "mg_tornado_object_disappear", "character_topdialog"})
        EXPECT_TRUE(SceneItem::IsRunnableScript(script)) << script;
    for (int wave = 1; wave <= Tornado::kWaves; ++wave) {
        for (const std::string& key :
             {FormatString("tornado_wave%d_find_text", wave), FormatString("tornado_wave%da_find_text", wave),
              FormatString("mg_tornado_reaction%d", wave), FormatString("mg_tornado1_%d", wave)})
            EXPECT_FALSE(GetLocalizedString(key).empty()) << key;
        EXPECT_NE(GetVoiceId(FormatString("mg_tornado_reaction%d", wave)), Assets::kNoId);
    }
    LoadResources("gull_storm");
    auto* tornado = dynamic_cast<Tornado*>(Popup("gull_storm"));
    ASSERT_NE(tornado, nullptr);
    const WeakWidget<Minigame> watched = Watch(tornado);
    ASSERT_NE(tornado->GetHouse(), nullptr);
    EXPECT_NE(tornado->GetHouse()->mImage, nullptr);
    std::set<int> waves;
    bool crashed = false;
    const auto loaded = [this] {
        return std::find(mHost.mCalls.begin(), mHost.mCalls.end(), "load harbour ") != mHost.mCalls.end();
    };
    for (int step = 0; step < 3000 && !loaded(); ++step) {
        Update();
        if (watched.Get() == nullptr) break;
        waves.insert(tornado->GetWave());
        if (tornado->IsWaveEnding()) continue;
        for (TornadoObject* object : tornado->GetObjects()) {
            if (!object->mMouseVisible || object->mOpacity < 1.0f) continue;
            // One decoy flung at the shed on the way, to hear what Wren says.
            if (!object->IsCatch() && crashed) continue;
            crashed = crashed || !object->IsCatch();
            const WidgetPoint at = object->LocalToAbsolute(static_cast<float>(object->mWidth / 2),
                                                           static_cast<float>(object->mHeight / 2));
            Click(static_cast<int>(at.x), static_cast<int>(at.y));
            break;
        }
    }
    EXPECT_EQ(waves, (std::set<int>{1, 2, 3, 4}));
    EXPECT_TRUE(loaded());
    mScreens.EndClose();
    Update();
    EXPECT_EQ(Entry("gull_flock").mState, "settled");
}
