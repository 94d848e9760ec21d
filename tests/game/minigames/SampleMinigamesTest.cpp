// The attic's minigames as content/data holds them, on the real library: every name they use
// resolves, the loft ladder leads up to the attic, the sea chest opens, the spyglass's two
// close-ups lead into each other and end on the first idle, and the keeper's letter waits for
// the player's clicks before it leads back to the cottage. With BW_MINIGAME_PICTURES naming a
// folder, the popups are drawn there as PNG files to look at.
#include "engine/Localization.h"
#include "game/minigames/InterpreterMinigame.h"
#include "game/minigames/ScenePortal.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <cstdlib>
#include <set>

namespace {

using minigametest::SampleMinigameFixture;

const char* const kAtticMinigames[] = {"attic_ladder", "keeper_chest", "spyglass_case", "spyglass_tube",
                                       "keeper_letter"};

// A popup of the attic's 900 x 560 close-ups lies at (190, 80).
constexpr int kLeft = 190;
// The margins left when a 900 x 560 popup is centred on a 1280 x 720 screen: (1280 - 900) / 2 =
// 190 and (720 - 560) / 2 = 80. A point inside a popup is written as kLeft + x, kTop + y, so (450,
// 380) in the ladder's close-up is (640, 460) on the screen.
constexpr int kTop = 80;

// An image passes if it is found now or is one of the deferred pictures. value_or(nullptr) folds
// an empty optional and a null pointer into the same "not found", so either falls through to the
// deferred lookup.
bool Declared(const std::string& image) {
    return Assets::FindImage(image).value_or(nullptr) != nullptr || Assets::IsDeferredImage(image);
}

class SampleMinigames : public SampleMinigameFixture {
protected:
    // The resources are loaded before the popup is built. gtest's ASSERT macros need a void
    // function, so a failed creation is only recorded here and the null pointer is still returned.
    Minigame* Open(const std::string& name) {
        LoadResources(name);
        Minigame* minigame = Popup(name);
        EXPECT_NE(minigame, nullptr) << name;
        return minigame;
    }
};

} // namespace

TEST_F(SampleMinigames, EveryNameTheAtticsMinigamesUseResolves) {
    EXPECT_EQ(sMessages.find("FATAL ERROR"), std::string::npos) << sMessages;
    for (const char* script : {"dialog", "minigame_crossfade"})
        EXPECT_TRUE(SceneItem::IsRunnableScript(script)) << script;
    // The crossfade has to contain a signal whose message is "loaded". The count() comes before
    // at() because at() throws for a command that has no such attribute.
    bool loaded = false;
    for (const ScriptCommand& command : FindScript("minigame_crossfade")->mCommands)
        loaded = loaded || (command.mWord == "signal" && command.mAttributes.count("message") &&
                            command.mAttributes.at("message") == "loaded");
    EXPECT_TRUE(loaded);
    for (const char* name : kAtticMinigames) {
        SCOPED_TRACE(name);
        const MinigameSceneRecord* record = FindMinigameScene(name);
        // The record is dereferenced below, so a missing one ends the whole test here and the
        // names after it go unchecked.
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(MinigameTypes::Instance().Has(record->mMinigame)) << record->mMinigame;
        ASSERT_NE(FindMinigameScript(name), nullptr);
        EXPECT_TRUE(Declared(record->mBackground)) << record->mBackground;
        // The text and the next minigame are optional: an empty name means there is none and is
        // not looked up.
        if (!record->mText.empty()) {
            EXPECT_NE(GetLocalizedString(record->mText), "") << record->mText;
        }
        if (!record->mNextMinigame.empty()) {
            EXPECT_NE(FindMinigameScene(record->mNextMinigame), nullptr);
        }
        for (const SceneEntity& entity : record->mEntities)
            for (const ObjectState& state : entity.mObjectStates) {
                EXPECT_TRUE(state.mImage.empty() || Declared(state.mImage)) << state.mImage;
                // For action type 6 the action is a key into the localized texts, so it must give
                // a text that is not empty.
                for (const Interaction& interaction : state.mInteractions)
                    if (interaction.mActionType == 6) {
                        EXPECT_NE(GetLocalizedString(interaction.mAction), "") << interaction.mAction;
                    }
            }
        // Where the portal and the cut-scene lead.
        const std::map<std::string, std::string>& parameters =
            FindMinigameScript(name)->mCommands.front().mAttributes;
        // The attributes come from the script's first command, so front() relies on the command
        // list not being empty. A script without next-scene has nothing to check.
        if (parameters.count("next-scene")) {
            EXPECT_NE(FindSceneDefinition(parameters.at("next-scene")), nullptr)
                << parameters.at("next-scene");
        }
    }
    // The letter's pages.
    for (const char* key : {"keeper_letter_1", "keeper_letter_2", "keeper_letter_more"})
        EXPECT_NE(GetLocalizedString(key), "") << key;
}

TEST_F(SampleMinigames, TheRopeTiedToTheLoftLaddersHookLeadsUpToTheAttic) {
    auto* ladder = dynamic_cast<ScenePortal*>(Open("attic_ladder"));
    ASSERT_NE(ladder, nullptr);
    EXPECT_EQ(ladder->mWidth, 900);
    EXPECT_NE(ladder->GetDialog(), nullptr);
    Update(30);
    Picture("attic_ladder");
    // The same point is tried with a wrong item first, which shows that the item decides and not
    // merely the place of the drop.
    EXPECT_FALSE(Drop(kLeft + 450, kTop + 380, "magnifier"));
    EXPECT_TRUE(Drop(kLeft + 450, kTop + 380, "rope"));
    // The hook changes with the drop itself, while the minigame plays on for its 90 updates. The
    // ladder in the scene is checked only after the screen has closed.
    EXPECT_EQ(Entry("ladder_hook").mState, "tied");
    EXPECT_EQ(ladder->GetState(), kMinigamePlaying);
    EXPECT_EQ(UpdatesUntilComplete(ladder), 90);
    // The host's line is "load", the scene and the transition; the space at the end stands before
    // an empty transition.
    EXPECT_EQ(mHost.mCalls.back(), "load attic ");
    ASSERT_EQ(mScreens.mCloses.size(), 1u);
    mScreens.EndClose();
    EXPECT_EQ(Entry("loft_ladder").mState, "lowered");
}

TEST_F(SampleMinigames, TheSeaChestsClaspOpensWithTheSmallKey) {
    Minigame* chest = Open("keeper_chest");
    EXPECT_FALSE(Drop(kLeft + 450, kTop + 180, "rope"));
    Picture("keeper_chest");
    EXPECT_TRUE(Drop(kLeft + 450, kTop + 180, "chest_key"));
    EXPECT_EQ(UpdatesUntilComplete(chest), 60);
    mScreens.EndClose();
    EXPECT_EQ(Entry("sea_chest").mState, "open");
}

TEST_F(SampleMinigames, TheSpyglassCaseAndTubeLeadIntoEachOtherAndEndOnTheCaseIdle) {
    Minigame* spyglassCase = Open("spyglass_case");
    // The case is deleted once the crossfade is through, so its end is checked through a weak
    // reference; the plain pointer would dangle by then.
    const WeakWidget<Minigame> caseAlive = Watch(spyglassCase);
    Picture("spyglass_case");
    EXPECT_TRUE(Drop(kLeft + 450, kTop + 300, "magnifier"));
    EXPECT_EQ(UpdatesUntilComplete(spyglassCase), 60);
    EXPECT_EQ(Entry("spyglass_case").mState, "opened");
    // The tube is already the current minigame when the case completes, before the crossfade has
    // run.
    Minigame* tube = GetCurrentMinigame();
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(tube->GetName(), "spyglass_tube");
    // The picture is taken 22 updates into the crossfade; after 30 more, 52 in all, the case must
    // be gone.
    Update(22);
    Picture("spyglass_crossfade");
    Update(30);
    EXPECT_EQ(caseAlive.Get(), nullptr);
    EXPECT_EQ(tube->mFlagsRemoveMask, 0);
    EXPECT_EQ(tube->GetState(), kMinigameIdle);
    Picture("spyglass_tube");
    const WeakWidget<Minigame> tubeAlive = Watch(tube);
    EXPECT_TRUE(Drop(kLeft + 705, kTop + 265, "lens"));
    EXPECT_EQ(UpdatesUntilComplete(tube), 60);
    // This is a new case, since the first was deleted. It must stay idle although its entry
    // already says "opened", or the two close-ups would go on leading into each other.
    Minigame* again = GetCurrentMinigame();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetName(), "spyglass_case");
    Update(60);
    EXPECT_EQ(tubeAlive.Get(), nullptr);
    EXPECT_EQ(again->GetState(), kMinigameIdle);
    EXPECT_EQ(again->mFlagsRemoveMask, 0);
    EXPECT_FALSE(MouseBlocked());
    EXPECT_EQ(Entry("spyglass").mState, "used");
    // Neither closed the screen: the player leaves it.
    EXPECT_TRUE(mScreens.mCloses.empty());
}

TEST_F(SampleMinigames, TheKeepersLetterWaitsForTheReadersClicksThenLeadsBackToTheCottage) {
    auto* letter = dynamic_cast<InterpreterMinigame*>(Open("keeper_letter"));
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->GetState(), kMinigamePlaying);
    EXPECT_FALSE(mHud.mVisible);
    EXPECT_EQ(mHost.mCalls.front(), "music theme_dusk");
    // Each page stands for 200 updates without the letter moving towards its end, so it is the
    // click that turns it. The second click is the last one the script waits for.
    for (int page = 0; page < 2; ++page) {
        Update(200);
        if (page == 0) Picture("keeper_letter");
        EXPECT_EQ(letter->GetState(), kMinigamePlaying);
        EXPECT_FALSE(letter->IsSolvePending());
        Click(kLeft + 450, kTop + 300);
    }
    EXPECT_GT(UpdatesUntilComplete(letter), 50);
    EXPECT_EQ(mHost.mCalls.back(), "load cottage ");
    EXPECT_TRUE(mHud.mVisible);
    mScreens.EndClose();
    EXPECT_EQ(Entry("keeper_letter").mState, Universe::kGone);
}

TEST_F(SampleMinigames, TheAtticOpensItsMinigamesAndLeadsBackDownAndTheCottagesLadderLeadsUp) {
    const SceneRecord* attic = FindSceneDefinition("attic");
    ASSERT_NE(attic, nullptr);
    // The flag stays false, so neither of the two loads that get it is told to stop.
    const std::atomic<bool> abort{false};
    Assets::LoadAssetSet("attic", attic->mStates.front().mPreload, abort);
    EXPECT_TRUE(Declared(attic->mStates.front().mBackground));
    std::set<std::string> opened;
    for (const SceneEntity& entity : attic->mEntities) {
        SCOPED_TRACE(entity.Name());
        // Object states and trigger states lie in separate lists, and only the first have images.
        // Pointers to their common base let one loop walk the interactions of both without copying
        // them.
        std::vector<const EntityState*> states;
        for (const ObjectState& state : entity.mObjectStates) {
            EXPECT_TRUE(state.mImage.empty() || Declared(state.mImage)) << state.mImage;
            states.push_back(&state);
        }
        for (const EntityState& state : entity.mTriggerStates)
            states.push_back(&state);
        for (const EntityState* state : states)
            for (const Interaction& interaction : state->mInteractions) {
                // The action's meaning depends on its type: a minigame's name for 2, a scene's for
                // 0 and a text key for 6. The set keeps a minigame once however many states open
                // it.
                if (interaction.mActionType == 2) opened.insert(interaction.mAction);
                if (interaction.mActionType == 0) {
                    EXPECT_NE(FindSceneDefinition(interaction.mAction), nullptr);
                }
                if (interaction.mActionType == 6) {
                    EXPECT_NE(GetLocalizedString(interaction.mAction), "");
                }
            }
    }
    // The spyglass's tube opens from the case's open state too, for a case opened before the lens came.
    EXPECT_EQ(opened,
              (std::set<std::string>{"keeper_chest", "keeper_letter", "spyglass_case", "spyglass_tube"}));

    // A click on the letter opens its popup through the host; the hatch leads down.
    Host()->AddWidget(new Scene(*attic));
    Update(10);
    Picture("attic");
    Click(640, 412);
    Click(140, 660);
    EXPECT_EQ(mHost.mCalls,
              (std::vector<std::string>{"music theme_cottage", "popup 2 keeper_letter", "load cottage "}));

    // In the cottage the ladder, once let down, leads up.
    const SceneRecord* cottage = FindSceneDefinition("cottage");
    ASSERT_NE(cottage, nullptr);
    Assets::LoadAssetSet("cottage", cottage->mStates.front().mPreload, abort);
    // The state the solved loft ladder leaves behind, set before the cottage's scene is built so
    // that the scene comes up with the ladder down.
    World().mEntityStates["loft_ladder"] = {"lowered", 0};
    sRunner->Start(nullptr);
    mHostWidget = nullptr;
    Host()->AddWidget(new Scene(*cottage));
    Update(40);
    Picture("cottage_ladder");
    // Cleared after the cottage has come up, so that only what the click on the ladder causes is
    // compared.
    mHost.mCalls.clear();
    Click(295, 300);
    EXPECT_EQ(mHost.mCalls, std::vector<std::string>{"load attic "});
}
