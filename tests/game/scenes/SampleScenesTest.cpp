// The sample game's harbour and cottage as content/data holds them: every name their records
// use resolves (pictures, scripts, sounds, texts, characters, scenes, items), the two use
// every action type between them, and the harbour plays its opening on the real library: the
// rope is picked up, mends the ferry in the action's script, and the ferry's transition runs
// behind its blocking wait into Bruin's dialog. With BW_SCENE_PICTURES naming a folder, the scenes are drawn
// there as PNG files to look at.
#include "base/Utilities.h"
#include "engine/Localization.h"
#include "game/effects/Rain.h"
#include "game/scenes/ActionAnimation.h"
#include "tests/game/scenes/SceneTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

namespace {

using scenetest::RecordingApp;

// The unnamed namespace lets this file use names such as kContent and Declared that other test
// files define for themselves.
const std::string kContent = std::string(BW_SOURCE_DIR) + "/content/data";

// The content is loaded once for the suite, while mUniverse is new for each test, so one test's
// progress cannot change the next. Enter puts a scene on the screen and connects it to mUniverse;
// from there a test acts through the widget manager or ApplyEffects and lets sRunner->Update play
// out the result. No in-game host is set here: the test that leaves a scene brings its own.
class SampleScenes : public ::testing::Test {
protected:
    // The global registries are emptied before loading, so that a lookup cannot be answered by a
    // record left over from another suite.
    static void SetUpTestSuite() {
        gCharacterNames.clear();
        gItemDefinitions.clear();
        ClearScenes();
        ClearMinigameScenes();
        auto app = std::make_unique<RecordingApp>();
        // Taken before the move, after which the runner owns the application.
        sApp = app.get();
        sRunner = new ScriptRunner(std::move(app));
        testing::internal::CaptureStderr();
        sLoaded = sRunner->Load(kContent, nullptr);
        // Built after the load and only for their effect on the global registries; the objects
        // themselves are dropped at the end of the function. What they print is captured together
        // with the load's messages.
        GameStats game;
        MinigameStats minigames(false);
        SceneStats scenes(false);
        sMessages = testing::internal::GetCapturedStderr();
    }
    // Leaves the registries empty for the suites that follow in the same program.
    static void TearDownTestSuite() {
        delete sRunner;
        sRunner = nullptr;
        ClearScenes();
        ClearMinigameScenes();
        gCharacterNames.clear();
        gItemDefinitions.clear();
    }
    void SetUp() override { ASSERT_TRUE(sLoaded); }
    // The scene is taken off the runner before the universe it plays in is withdrawn. The global
    // must not keep pointing at mUniverse, which is destroyed with the fixture after each test.
    void TearDown() override {
        sRunner->Start(nullptr);
        gCurrentUniverse = nullptr;
    }

    // The scene in a host over the screen, its first scene-state's pictures loaded.
    Scene* Enter(const std::string& name) {
        // Only the first scene-state's pictures are loaded here. A test that goes on to a later
        // state has to load that state's set itself before applying the effect.
        const SceneRecord* record = FindSceneDefinition(name);
        EXPECT_NE(record, nullptr);
        const std::atomic<bool> abort{false};
        Assets::LoadAssetSet(name, record->mStates.front().mPreload, abort);
        // Set before the scene is built, so states a test has already written into mUniverse count
        // from the start.
        gCurrentUniverse = &mUniverse;
        mHost = sRunner->Start(new AnimationWidget("", 0, 0, 0));
        mHost->Resize(0, 0, 1280, 720);
        auto* scene = new Scene(*record);
        mHost->AddWidget(scene);
        return scene;
    }
    void Picture(const std::string& name) {
        const char* folder = std::getenv("BW_SCENE_PICTURES");
        // Without a folder name there is nothing to draw, and the test goes on unchanged.
        if (folder == nullptr || *folder == 0) return;
        std::unique_ptr<::Image> picture(sApp->mWidgetManager->RenderToImage(mHost));
        ImageData data;
        ASSERT_TRUE(data.Create(picture->mWidth, picture->mHeight));
        // Alpha is the top byte; it is forced to 255 so that the file shows the colours as drawn,
        // without transparency.
        const std::uint32_t* bits = picture->GetBits();
        for (int i = 0; i < picture->mWidth * picture->mHeight; ++i)
            data.Bits()[i] = bits[i] | 0xFF000000u;
        WritePngImage(std::string(folder) + "/" + name + ".png", data);
    }
    static const SceneEntity* Entity(const SceneRecord& scene, const std::string& name) {
        // The result points into the scene's own record and is not the caller's to delete; null
        // means that the scene has no entity of that name.
        for (const SceneEntity& entity : scene.mEntities)
            if (entity.Name() == name) return &entity;
        return nullptr;
    }

    static RecordingApp* sApp;
    static ScriptRunner* sRunner;
    static bool sLoaded;
    static std::string sMessages;
    Universe mUniverse;
    // Set by Enter and held by the runner. Picture draws whatever this points to, so it is of use
    // only after Enter.
    AnimationWidget* mHost = nullptr;
};

RecordingApp* SampleScenes::sApp = nullptr;
ScriptRunner* SampleScenes::sRunner = nullptr;
bool SampleScenes::sLoaded = false;
std::string SampleScenes::sMessages;

bool Declared(const std::string& image) {
    // A deferred image is accepted without being loaded, so the check reaches pictures of
    // scene-states that no test has entered.
    return Assets::FindImage(image).value_or(nullptr) != nullptr || Assets::IsDeferredImage(image);
}

// An item of game.xml, or one without a definition (which counts what is held) that has an icon.
bool IsItem(const std::string& item) {
    return FindItemDefinition(item) != nullptr || Declared("icon_" + item);
}

} // namespace

// The walk goes from scene to state to entity to interaction, and the traces name the scene and
// entity in each failure. Most checks use EXPECT, so one run reports many broken names; ASSERT is
// kept for pointers that the code goes on to follow.
TEST_F(SampleScenes, EveryNameTheHarbourAndTheCottageUseResolves) {
    EXPECT_EQ(sMessages.find("FATAL ERROR"), std::string::npos) << sMessages;
    // Collects the action types of both scenes together. The comparison at the end fails if the
    // content loses its last use of a type, even when every name still resolves.
    std::set<int> types;
    for (const char* name : {"harbour", "cottage"}) {
        SCOPED_TRACE(name);
        const SceneRecord* scene = FindSceneDefinition(name);
        ASSERT_NE(scene, nullptr);
        for (const SceneStateRecord& state : scene->mStates) {
            EXPECT_TRUE(Declared(state.mBackground)) << state.mBackground;
            for (const std::string& script : {state.mAnimation, state.mTransition})
                EXPECT_TRUE(script.empty() || SceneItem::IsRunnableScript(script)) << script;
        }
        for (const SceneEntity& entity : scene->mEntities) {
            SCOPED_TRACE(entity.Name());
            // Object states and trigger states are gathered as their common base type, so the
            // checks they share are written once below. Pictures, animations and scales belong to
            // object states alone and are checked while gathering. The pointers lead into the
            // scene's record, which does not change here.
            std::vector<const EntityState*> states;
            for (const ObjectState& state : entity.mObjectStates) {
                states.push_back(&state);
                EXPECT_TRUE(state.mImage.empty() || Declared(state.mImage)) << state.mImage;
                EXPECT_TRUE(state.mAnimation.empty() || SceneItem::IsRunnableScript(state.mAnimation))
                    << state.mAnimation;
                // Comparing floats exactly is fine here, since 0 and 1 are both represented
                // exactly.
                EXPECT_TRUE(state.mScale == 0.0f || state.mScale == 1.0f);
            }
            for (const EntityState& state : entity.mTriggerStates)
                states.push_back(&state);
            // An entity can only be excluded from scene-states of its own scene, so a misspelt
            // state name is caught here.
            for (const std::string& excluded : entity.Excluded())
                EXPECT_NE(FindRecordByName(scene->mStates, excluded), nullptr) << excluded;
            for (const EntityState* state : states) {
                // The number is part of the script's name: 2 asks for "shine2", while 0 asks for
                // no script. The transition index below works the same way.
                if (state->mShiny > 0) {
                    EXPECT_TRUE(SceneItem::IsRunnableScript(FormatString("shine%d", state->mShiny)));
                }
                if (state->mTransitionIndex > 0) {
                    EXPECT_TRUE(SceneItem::IsRunnableScript(
                        FormatString("object_transition%d", state->mTransitionIndex)));
                }
                EXPECT_TRUE(state->mTransition.empty() || SceneItem::IsRunnableScript(state->mTransition))
                    << state->mTransition;
                EXPECT_TRUE(state->mSound.empty() || GetSoundId(state->mSound) > 0) << state->mSound;
                for (const Interaction& interaction : state->mInteractions) {
                    const int type = interaction.mActionType;
                    const std::string& action = interaction.mAction;
                    // Recorded before the checks by type, so each type met is counted whatever its
                    // action holds.
                    types.insert(type);
                    EXPECT_TRUE(interaction.mSound.empty() || GetSoundId(interaction.mSound) > 0)
                        << interaction.mSound;
                    // An empty action shows nothing: only the interaction's effects apply.
                    if (type >= 3 && type <= 6 && !action.empty()) {
                        EXPECT_NE(GetLocalizedString(action), "") << action;
                    }
                    if (type >= 3 && type <= 5) {
                        // Types 3 to 5 need a character as well as a text; type 6 needs only the
                        // text. This has to be an ASSERT because the next line follows the
                        // pointer.
                        ASSERT_NE(FindCharacterName(interaction.mCharacter), nullptr) << action;
                        EXPECT_NE(GetLocalizedString(*FindCharacterName(interaction.mCharacter)), "");
                    }
                    // For these two types the action is the name of a scene.
                    if (type == 0 || type == 11) {
                        EXPECT_NE(FindSceneDefinition(action), nullptr) << action;
                    }
                    if (type == 7) {
                        EXPECT_TRUE(SceneItem::IsRunnableScript(action)) << action;
                    }
                    // The action is a list separated by commas. For "rope, nail" the first pass
                    // checks "rope" and leaves " nail", which is trimmed to "nail" in the second;
                    // with no comma left, the rest becomes empty and the loop ends. The step reads
                    // the comma found in the body, so the search must stay ahead of it.
                    if (type == 8) {
                        std::string rest = action;
                        for (size_t comma; !rest.empty();
                             rest = comma == std::string::npos ? "" : rest.substr(comma + 1)) {
                            comma = rest.find(',');
                            const std::string item = TrimWhitespace(rest.substr(0, comma));
                            EXPECT_TRUE(IsItem(item)) << item;
                        }
                    }
                    // It is not enough that the item exists: it must also have a recipe.
                    if (type == 9) {
                        ASSERT_NE(FindItemDefinition(action), nullptr) << action;
                        EXPECT_FALSE(FindItemDefinition(action)->mRecipe.empty());
                    }
                    if (type == 10) {
                        EXPECT_TRUE(Declared(action)) << action;
                    }
                    EXPECT_TRUE(interaction.mCursor >= 0 && interaction.mCursor <= 11) << action;
                    // An effect may use one of these reserved words, name an entity of the same
                    // scene, or name the scene itself. An effect on an entity of some other scene
                    // fails here, and the effect's state is not looked at.
                    for (const EntityEffect& effect : interaction.mEffects) {
                        const bool special = effect.mName == "use" || effect.mName == "drop" ||
                                             effect.mName == "add_party" || effect.mName == "remove_party" ||
                                             effect.mName == "party" || effect.mName == "wren_tip";
                        EXPECT_TRUE(special || Entity(*scene, effect.mName) != nullptr ||
                                    effect.mName == scene->mName)
                            << effect.mName;
                    }
                }
            }
        }
    }
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // The scripts every scene may ask for, the cursors' among them.
    for (const char* script :
         {"scene_clear", "scene_clear_gone", "wait_for_transition", "character_dialog", "character_topdialog",
          "character_bottomdialog", "tooltip_dialog", "achievement_item", "mghog_cursor", "dialog_cursor",
          "tooltip_cursor", "inventory_cursor"})
        EXPECT_TRUE(SceneItem::IsRunnableScript(script)) << script;
    // The numbered cursors run from scene_cursor0 to scene_cursor7.
    for (int cursor = 0; cursor <= 7; ++cursor)
        EXPECT_TRUE(SceneItem::IsRunnableScript(FormatString("scene_cursor%d", cursor))) << cursor;
    EXPECT_GT(GetSoundId("area_complete"), 0);
}

TEST_F(SampleScenes, TheHarboursOpeningPlaysOnTheRealLibrary) {
    // Wren's first words already said: her dialog would take the clicks.
    mUniverse.mEntityStates["wren_with_you"].mState = Universe::kGone;
    // Entered only now, so that the scene is built with Wren's entity already gone.
    Scene* scene = Enter("harbour");
    Picture("harbour_day");
    // The rope on the quay is a gift, given at once while there is no inventory.
    WidgetManager* manager = sApp->mWidgetManager;
    auto click = [&](int x, int y) {
        manager->MouseMove(x, y);
        manager->MouseDown(x, y, 1);
        manager->MouseUp(x, y, 1);
    };
    click(335, 586);
    // Checked before any update: the click itself puts the rope into the inventory. The coil's own
    // state is looked at only after two updates.
    EXPECT_EQ(mUniverse.mInventory["rope"], 1);
    sRunner->Update(2);
    EXPECT_EQ(mUniverse.mEntityStates["rope_coil"].mState, Universe::kGone);

    // Mending the ferry with it: the rope is tied in the action's own script, and then the
    // ferry's transition runs behind the blocking wait of its auto state.
    auto* ferry = dynamic_cast<SceneObject*>(manager->GetWidgetAt(700, 455, nullptr, nullptr));
    // Found by its pixel and not by its name, so the test also shows that nothing covers the ferry
    // there.
    ASSERT_NE(ferry, nullptr);
    EXPECT_EQ(ferry->GetName(), "ferry");
    // Starts as false so that the true expected below can only have come from the call.
    bool use = false, hold = true;
    // The rope is offered to the ferry directly, since there is no inventory on the screen to take
    // it from.
    EXPECT_TRUE(ferry->UseInventoryItem("rope", &use, &hold));
    EXPECT_TRUE(use);
    ASSERT_NE(dynamic_cast<ActionAnimation*>(ferry->GetActionOverlay()), nullptr);
    EXPECT_EQ(ferry->GetActionOverlay()->mScript->mName, "ferry_mend");
    // With the count at 0 the player cannot interact with the scene while the action's script
    // plays.
    EXPECT_EQ(scene->GetInteractiveCount(), 0);
    sRunner->Update(20);
    Picture("harbour_ferry_mend");
    // Waits for the change of state and not for a fixed number of updates, so the script's length
    // may change; the limit of 300 ends the wait if the ferry never leaves "broken".
    for (int i = 0; i < 300 && ferry->GetObjectState()->mName == "broken"; ++i)
        sRunner->Update();
    EXPECT_EQ(ferry->GetObjectState()->mName, "mending");
    ASSERT_NE(ferry->GetRunningTransition(), nullptr);
    EXPECT_EQ(scene->GetInteractiveCount(), 0);
    sRunner->Update(10);
    Picture("harbour_ferry_mending");
    sRunner->Update(30);
    // Bruin thanks the player, and joins when the dialog is over.
    ASSERT_NE(ferry->GetActionOverlay(), nullptr);
    // The same overlay slot that held the mending script now holds the dialog.
    EXPECT_EQ(ferry->GetActionOverlay()->mScript->mName, "character_dialog");
    Picture("harbour_bruin");
    sRunner->Update(30); // the dialog has faded in and waits for a click
    click(640, 360);
    sRunner->Update(20);
    EXPECT_EQ(mUniverse.mParty["bruin"], 1);
    EXPECT_EQ(ferry->GetObjectState()->mName, "mended");
    // The count was 0 during the script and during the transition. It has to be back at exactly 1
    // once the dialog is over, or the scene would stay closed to the player.
    EXPECT_EQ(scene->GetInteractiveCount(), 1);
}

TEST_F(SampleScenes, TheCottageShowsItsRoomAndItsStates) {
    Scene* scene = Enter("cottage");
    Picture("cottage_closed");
    EXPECT_EQ(scene->GetCurrentState()->mName, "closed");
    const std::atomic<bool> abort{false};
    // Loaded before the effect asks for the open state, and under a name of its own, because the
    // closed state's set, loaded as "cottage", is still on the screen.
    Assets::LoadAssetSet("cottage-open", FindSceneDefinition("cottage")->mStates[1].mPreload, abort);
    mUniverse.ApplyEffects({{"cottage", "open"}}, true);
    // The effect only asks for the new state; the scene needs updates to carry out the change.
    sRunner->Update(90);
    Picture("cottage_open");
    EXPECT_EQ(scene->GetCurrentState()->mName, "open");
}

// The lens's dusk: the harbour's rain object takes part only then, and its animation calls for
// the rain in its three depths; by day nothing rains, and dusk embeds no minigame.
TEST_F(SampleScenes, AtDuskTheHarbourRainsInItsThreeDepthsAndByDayNot) {
    const SceneRecord* harbour = FindSceneDefinition("harbour");
    ASSERT_NE(harbour, nullptr);
    // Makes sure that index 1 exists before it is used.
    ASSERT_EQ(harbour->mStates.size(), 2u);
    EXPECT_EQ(harbour->mStates[1].mName, "dusk");
    EXPECT_EQ(harbour->mStates[1].mMinigame, "");
    const std::atomic<bool> abort{false};
    // Has its own set name, so it stays apart from the "harbour" set that Enter loads afterwards.
    Assets::LoadAssetSet("harbour-dusk", harbour->mStates[1].mPreload, abort);
    // Collects the rain widgets afresh on each call, because the tree changes with the updates. It
    // reads mHost when called, so it works only after Enter.
    const auto rains = [this] {
        std::vector<const Rain*> found;
        // A std::function, because the walk has to call itself: each child is searched in turn,
        // however deep the rain is nested.
        std::function<void(const WidgetContainer*)> walk = [&](const WidgetContainer* at) {
            for (const Widget* child : at->mChildren) {
                if (const auto* rain = dynamic_cast<const Rain*>(child)) found.push_back(rain);
                walk(child);
            }
        };
        walk(mHost);
        return found;
    };
    Scene* scene = Enter("harbour");
    sRunner->Update(10);
    // The check by day comes first, in the same scene that later turns to dusk, so the rain found
    // afterwards must have come with the effect.
    EXPECT_TRUE(rains().empty());

    mUniverse.ApplyEffects({{"harbour", "dusk"}}, true);
    sRunner->Update(200);
    EXPECT_EQ(scene->GetCurrentState()->mName, "dusk");
    Picture("harbour_dusk");
    // A multiset keeps duplicates, so two rains at one depth fail just as a missing depth does;
    // the order in the tree does not matter.
    std::multiset<int> depths;
    for (const Rain* rain : rains()) {
        depths.insert(rain->mZMin);
        ASSERT_NE(rain->mImage, nullptr);
        EXPECT_EQ(rain->mImage->mColumns, 3);
    }
    EXPECT_EQ(depths, (std::multiset<int>{0, 2000, 5000}));
    // The rope and the ferry stay at dusk, so that a player who searched the attic first can
    // still take the one and mend the other.
    for (const char* kept : {"rope_coil", "ferry"}) {
        SceneObject* object = nullptr;
        for (SceneObject* candidate : scene->GetObjects())
            if (candidate->GetName() == kept) object = candidate;
        ASSERT_NE(object, nullptr) << kept;
        // The object must both be drawn and take the mouse: a visible rope that ignored clicks
        // would be of no use to the player.
        EXPECT_NE(object->GetObjectWidget(), nullptr) << kept;
        EXPECT_TRUE(object->mMouseVisible) << kept;
    }
}

// Every place of play keeps a way out by its own entities in each of its scene-states (the map
// only informs): one whose first state is left by a click to another scene. The cellar's is the
// stair up the right wall, clear of the HUD's buttons, panels, portraits and bar, dark and lit.
TEST_F(SampleScenes, EveryPlaceHasAWayOutAndTheCellarsStairClimbsToTheCottage) {
    for (const char* name : {"harbour", "cottage", "attic", "cellar"}) {
        const SceneRecord* scene = FindSceneDefinition(name);
        ASSERT_NE(scene, nullptr) << name;
        for (const SceneStateRecord& state : scene->mStates) {
            // One suitable entity is enough, but it is looked for again in every scene-state,
            // because an exit may be excluded from some of them.
            const bool wayOut =
                std::any_of(scene->mEntities.begin(), scene->mEntities.end(), [&](const SceneEntity& entity) {
                    if (entity.Excluded().count(state.mName) != 0) return false;
                    // Only the entity's first state counts, as a later one may depend on something
                    // the player has not done yet.
                    const EntityState* first = nullptr;
                    // Triggers keep their states in one list and all other entities in another.
                    // The test for an empty list must come before front(), which has no valid
                    // result on an empty vector.
                    if (entity.mType == SceneEntity::kTrigger && !entity.mTriggerStates.empty())
                        first = &entity.mTriggerStates.front();
                    if (entity.mType != SceneEntity::kTrigger && !entity.mObjectStates.empty())
                        first = &entity.mObjectStates.front();
                    if (first == nullptr) return false;
                    // A way out must lead to another, existing scene and must not ask for an item.
                    // In the cellar, type 0 with the action "cottage" and no inventory item
                    // qualifies; the same interaction with an item named does not.
                    return std::any_of(first->mInteractions.begin(), first->mInteractions.end(),
                                       [&](const Interaction& interaction) {
                                           return interaction.mActionType == 0 &&
                                                  interaction.mInventory.empty() &&
                                                  interaction.mAction != scene->mName &&
                                                  FindSceneDefinition(interaction.mAction) != nullptr;
                                       });
                });
            EXPECT_TRUE(wayOut) << name << " " << state.mName;
        }
    }

    // The fake host writes the request down in mCalls, and the cellar stays on the screen, so the
    // stair can be clicked once in the dark and once again when lit.
    scenetest::FakeHost host;
    SetInGameHost(&host);
    Scene* scene = Enter("cellar");
    const std::atomic<bool> abort{false};
    Assets::LoadAssetSet("cellar-lit", FindSceneDefinition("cellar")->mStates[1].mPreload, abort);
    WidgetManager* manager = sApp->mWidgetManager;
    // The order matters: Enter leaves the cellar in its first state, and the second pass lights
    // that same scene.
    for (const char* state : {"dark", "lit"}) {
        SCOPED_TRACE(state);
        if (std::string(state) == "lit") {
            mUniverse.ApplyEffects({{"cellar", "lit"}}, true);
            sRunner->Update(200);
        }
        EXPECT_EQ(scene->GetCurrentState()->mName, state);
        Picture(std::string("cellar_stair_") + state);
        SceneObject* stair = nullptr;
        for (SceneObject* object : scene->GetObjects())
            if (object->GetName() == "cellar_stair") stair = object;
        ASSERT_NE(stair, nullptr);
        ASSERT_NE(stair->GetObjectWidget(), nullptr);
        const Widget* picture = stair->GetObjectWidget();
        // The picture has to lie within x 1000 to 1280 and y 120 to 480, the limits included: one
        // at x 1100 that is 180 wide ends at 1280 and still passes.
        const int left = static_cast<int>(picture->mX), top = static_cast<int>(picture->mY);
        EXPECT_GE(left, 1000);
        EXPECT_LE(left + picture->mWidth, 1280);
        EXPECT_GE(top, 120);
        EXPECT_LE(top + picture->mHeight, 480);
        const WidgetPoint centre = stair->GetCenter();
        const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
        // The stair must be the topmost widget at its own centre, since the click below goes to
        // whatever lies there.
        EXPECT_EQ(manager->GetWidgetAt(x, y, nullptr, nullptr), stair);
        // Emptied in each pass, so the comparison below demands exactly one request per click. The
        // space at the end belongs to the recorded text.
        host.mCalls.clear();
        manager->MouseMove(x, y);
        manager->MouseDown(x, y, 1);
        manager->MouseUp(x, y, 1);
        EXPECT_EQ(host.mCalls, std::vector<std::string>{"load cottage "});
        EXPECT_EQ(stair->GetCursorName(), "scene_cursor4");
    }
    SetInGameHost(nullptr);
}
