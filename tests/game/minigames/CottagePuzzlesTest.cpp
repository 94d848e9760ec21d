// The cottage's puzzles as content/data holds them, on the real library, each played from its
// start layout by the clicks and drags a player (or the route) makes: the keeper's combination
// opens the strongbox, the cellar door's covers slide aside and the keeper's key opens the way
// down, the desk's key slider opens its lock box and the marble board sorts the tray; and the
// cottage's entities open their popups. With BW_MINIGAME_PICTURES naming a folder, the popups
// are drawn there as PNG files to look at.
#include "base/Utilities.h"
#include "engine/Localization.h"
#include "game/minigames/CellarDoor.h"
#include "game/minigames/KeySlider.h"
#include "game/minigames/MarblePuzzle.h"
#include "game/minigames/MonkeyCode.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <cstdlib>
#include <utility>

namespace {

using minigametest::SampleMinigameFixture;

// A popup of the cottage's 900 x 560 close-ups lies at (190, 80).
constexpr int kLeft = 190;
constexpr int kTop = 80;

class CottagePuzzles : public SampleMinigameFixture {
protected:
    Minigame* Open(const std::string& name) {
        LoadResources(name);
        Minigame* minigame = Popup(name);
        EXPECT_NE(minigame, nullptr) << name;
        if (minigame != nullptr) {
            EXPECT_EQ(minigame->GetState(), kMinigamePlaying) << name;
            EXPECT_EQ(minigame->mWidth, 900);
        }
        return minigame;
    }
    void Press(int x, int y) { Click(kLeft + x, kTop + y); }
    // The centre of the piece the puzzle knows by that name (as a route names it), in the
    // popup's coordinates.
    static WidgetPoint Piece(Minigame* minigame, const std::string& name) {
        const auto found = minigame->mObjects.find(name);
        EXPECT_NE(found, minigame->mObjects.end()) << name;
        if (found == minigame->mObjects.end()) return {0, 0};
        Widget* piece = found->second;
        const WidgetPoint at = piece->LocalToAbsolute(static_cast<float>(piece->mWidth) / 2,
                                                      static_cast<float>(piece->mHeight) / 2);
        return {at.x - kLeft, at.y - kTop};
    }
    void Drag(int x, int y, int toX, int toY) {
        Manager()->MouseMove(kLeft + x, kTop + y);
        Manager()->MouseDown(kLeft + x, kTop + y, 1);
        Update();
        Manager()->MouseMove(kLeft + toX, kTop + toY);
        Update();
        Manager()->MouseUp(kLeft + toX, kTop + toY, 1);
        Update();
    }
    // The popup has played its end and closed: its effects are in the universe.
    void Close(Minigame* minigame) {
        EXPECT_GT(UpdatesUntilComplete(minigame), 0);
        ASSERT_EQ(mScreens.mCloses.size(), 1u);
        mScreens.EndClose();
        EXPECT_FALSE(MouseBlocked());
    }
};

bool Declared(const std::string& image) {
    return Assets::FindImage(image).value_or(nullptr) != nullptr || Assets::IsDeferredImage(image);
}

} // namespace

TEST_F(CottagePuzzles, EveryNameTheCottagesPuzzlesUseResolves) {
    for (const char* name :
         {"keeper_combination", "cellar_door_lock", "desk_lock_slider", "keeper_marbles"}) {
        SCOPED_TRACE(name);
        const MinigameSceneRecord* record = FindMinigameScene(name);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(MinigameTypes::Instance().Has(record->mMinigame));
        EXPECT_TRUE(Declared(record->mBackground));
        EXPECT_NE(GetLocalizedString(record->mText), "") << record->mText;
        for (const SceneEntity& entity : record->mEntities)
            for (const ObjectState& state : entity.mObjectStates) {
                EXPECT_TRUE(Declared(state.mImage)) << state.mImage;
                for (const Interaction& interaction : state.mInteractions)
                    if (interaction.mActionType == 6) {
                        EXPECT_NE(GetLocalizedString(interaction.mAction), "");
                    }
            }
    }
    for (const char* script :
         {"mg_monkey_code_highlight_init", "mg_monkey_code_highlight", "mg_monkey_code_unhighlight",
          "mg_monkey_code_error", "mg_monkey_code_complete", "mg_keyslider_finish", "mg_spinner_rotate",
          "mg_marble_slide"})
        EXPECT_TRUE(SceneItem::IsRunnableScript(script)) << script;
    for (const char* sound : {"combination_press", "combination_wrong", "combination_open",
                              "keyhole_cover_slide", "key_bar_slide", "piece_impact", "throne_rotate_ring"})
        EXPECT_NE(GetSoundId(sound), Assets::kNoId) << sound;
    for (const char* text :
         {"combination_wrong", "combination_open", "desk_lock_note", "marble_tray_sorted", "strongbox_empty"})
        EXPECT_NE(GetLocalizedString(text), "") << text;
}

TEST_F(CottagePuzzles, TheKeepersCombinationFishStarAnchorShellOpensTheStrongbox) {
    auto* code = dynamic_cast<MonkeyCode*>(Open("keeper_combination"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetCode(), (std::vector<int>{1, 3, 0, 2}));
    Update(30);
    Picture("keeper_combination");
    // A wrong start: the lamps stay dark, and the panel takes presses again after the error.
    Press(750, 320);
    EXPECT_TRUE(MouseBlocked());
    Update(120);
    EXPECT_FALSE(MouseBlocked());
    for (const int button : {2, 4, 1, 3}) {
        const WidgetPoint at = Piece(code, FormatString("mg_monkey_code_button_%d", button));
        Press(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    EXPECT_EQ(code->GetCount(), 4);
    Update(20);
    Picture("keeper_combination_open");
    Close(code);
    EXPECT_EQ(Entry("keeper_strongbox").mState, "open");
}

TEST_F(CottagePuzzles, TheCellarDoorsCoversSlideAsideAndTheKeepersKeyOpensTheWayDown) {
    auto* door = dynamic_cast<CellarDoor*>(Open("cellar_door_lock"));
    ASSERT_NE(door, nullptr);
    Update(30);
    Picture("cellar_door");
    EXPECT_FALSE(Drop(450, 300, "keeper_key"));
    // Each cover by its name, as far as it goes: the latch and the right one to the right,
    // the left one to the left.
    for (const auto& [cover, by] :
         {std::pair<const char*, int>{"cover_latch", 200}, {"cover_left", -130}, {"cover_right", 130}}) {
        const WidgetPoint at = Piece(door, cover);
        Drag(static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(at.x) + by,
             static_cast<int>(at.y));
    }
    EXPECT_EQ(Entry("mg_cellar_door_keyhole").mState, "locked");
    Update(10);
    Picture("cellar_door_open");
    EXPECT_TRUE(Drop(kLeft + 450, kTop + 300, "keeper_key"));
    EXPECT_EQ(Entry("mg_cellar_door_cellar_key").mState, "done");
    Close(door);
    EXPECT_EQ(Entry("cottage").mState, "open");
}

TEST_F(CottagePuzzles, TheDesksKeySliderOpensItsLockBoxInFiveSlides) {
    auto* slider = dynamic_cast<KeySlider*>(Open("desk_lock_slider"));
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(slider->GetBars().size(), 7u);
    ASSERT_NE(slider->GetResetButton(), nullptr);
    Update(30);
    Picture("desk_lock_slider");
    // The key cannot pass yet; the reset brings a moved bar back.
    Press(400, 250);
    EXPECT_EQ(slider->GetMovingBar(), -1);
    // Bar c left, bar a down, bar e left, bar d up, the key right.
    for (const auto& [x, y] : {std::pair{380, 290}, {430, 250}, {500, 210}, {510, 240}, {400, 250}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        Press(x, y);
        EXPECT_GE(slider->GetMovingBar(), 0);
        // Four cells at 4 pixels an update at the most.
        Update(45);
        EXPECT_EQ(slider->GetMovingBar(), -1);
    }
    EXPECT_EQ(slider->GetBars()[0].col2, 5);
    Picture("desk_lock_slider_open");
    Close(slider);
    EXPECT_EQ(Entry("desk_lock").mState, "open");
}

TEST_F(CottagePuzzles, TheMarbleBoardSortsInTwoTurnsAndTheCottageOpensItsPuzzles) {
    auto* board = dynamic_cast<MarblePuzzle*>(Open("keeper_marbles"));
    ASSERT_NE(board, nullptr);
    Update(30);
    Picture("keeper_marbles");
    EXPECT_FALSE(board->AllCorrect());
    Press(765, 250); // the right knob
    Update(40);
    EXPECT_FALSE(board->IsSolvePending());
    Press(135, 250); // the left knob
    Update(40);
    Picture("keeper_marbles_sorted");
    EXPECT_TRUE(board->AllCorrect());
    Close(board);
    EXPECT_EQ(Entry("marble_tray").mState, "sorted");

    // In the cottage, each of them opens from its entity.
    const SceneRecord* cottage = FindSceneDefinition("cottage");
    ASSERT_NE(cottage, nullptr);
    const std::atomic<bool> abort{false};
    Assets::LoadAssetSet("cottage", cottage->mStates.front().mPreload, abort);
    World().Reset();
    sRunner->Start(nullptr);
    mHostWidget = nullptr;
    Host()->AddWidget(new Scene(*cottage));
    Update(40);
    Picture("cottage_puzzles");
    mHost.mCalls.clear();
    Click(900, 270);
    Click(390, 380);
    Click(156, 213);
    Click(960, 580);
    EXPECT_EQ(mHost.mCalls,
              (std::vector<std::string>{"popup 2 keeper_combination", "popup 2 desk_lock_slider",
                                        "popup 2 keeper_marbles", "popup 2 cellar_door_lock"}));
}
