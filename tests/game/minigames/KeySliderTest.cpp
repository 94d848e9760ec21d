// The key slider through real presses: a bar slides towards the half pressed up to the next bar
// or the grid's edge (cells taken from scene positions with 40-pixel cells, placed with the
// grid's own steps), not while another slides; the key bar wins only when a slide ends with its
// second cell in the winning column, and the keyhole's finish solves; the reset puts every bar
// back, stopping one that slides; the bars' cells are kept and come back, a saved vector that
// does not fit is none.
#include "game/minigames/KeySlider.h"

#include "framework/ButtonWidget.h"
#include "game/minigames/KeySliderPiece.h"
#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::MinigameFixture;

// The popup of the 400 x 300 slider lies at (440, 210).
constexpr int kLeft = 440;
constexpr int kTop = 210;
constexpr int kKey = 0, kBlock = 1, kSide = 2;

class CountingSlider : public KeySlider {
public:
    using KeySlider::KeySlider;
    void PlaySound(const std::string& name) override { sPlayed.push_back(name); }
    inline static std::vector<std::string> sPlayed;
};

class KeySliderTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        MinigameTypes::Instance().Register("keyslider", &MinigameTypes::Build<CountingSlider>);
        CountingSlider::sPlayed.clear();
    }
    void TearDown() override {
        MinigameFixture::TearDown();
        RegisterMinigames();
    }
    // 6 x 4 cells from (20, 20), 44 pixels apart across and 40 down, winning column 5: the key
    // (horizontal) in cells (0, 1) and (1, 1), the block (vertical) in (3, 1) and (3, 2), the
    // side bar (horizontal) in (4, 2) and (5, 2).
    void Board(bool keyhole = true) {
        AddImage("key", 80, 40, 0xFFC0A040u);
        AddImage("key_arrow1", 80, 40, 0xFFC0A041u);
        AddImage("key_arrow2", 80, 40, 0xFFC0A042u);
        AddImage("block", 40, 80, 0xFF806040u);
        AddImage("side", 80, 40, 0xFF806040u);
        AddImage("ButtonUp", 60, 30, 0xFF404040u);
        AddImage("ButtonOver", 60, 30, 0xFF606060u);
        std::string entities;
        for (const auto& [name, image, x, y] : {std::tuple{"key", "key", 20, 60},
                                                {"block", "block", 140, 60},
                                                {"side", "side", 180, 100},
                                                {"mg_lock_reset", "ButtonUp", 300, 250},
                                                {"mg_lock_keyhole", "dot", 350, 30}})
            if (keyhole || std::string(name) != "mg_lock_keyhole")
                entities += "<object name='" + std::string(name) + "'><object-state name='s' image='" +
                            image + "' x='" + std::to_string(x) + "' y='" + std::to_string(y) +
                            "'/></object>";
        Content(
            "<scene name='lock' minigame='keyslider' background='bg' auto-start='true'>" + entities +
                "</scene>",
            "<minigame name='lock' cols='6' rows='4' grid-x='20' grid-y='20' grid-dx='44' grid-dy='40'"
            " win_pos='5' sound='slide'><bar name='key' type='0'/><bar name='block' type='1' "
            "orientation='1'/>"
            "<bar name='side' type='1'/><bar name='nothing' type='0'/></minigame>",
            "<animation name='mg_keyslider_finish'><pause time='5'/><signal message='keyslider_finished'/>"
            "</animation>");
    }
    KeySlider* Open() {
        auto* slider = dynamic_cast<KeySlider*>(Popup("lock"));
        EXPECT_NE(slider, nullptr);
        return slider;
    }
    KeySliderPiece* Piece(KeySlider* slider, int bar) {
        return slider->GetBars()[static_cast<size_t>(bar)].widget.Get();
    }
    // A press on the bar's first (lower) or second half.
    void Press(KeySlider* slider, int bar, bool lower) {
        KeySliderPiece* piece = Piece(slider, bar);
        const int x = kLeft + static_cast<int>(piece->mX) + (piece->IsVertical() ? 20 : lower ? 10 : 70);
        const int y = kTop + static_cast<int>(piece->mY) + (!piece->IsVertical() ? 20 : lower ? 10 : 70);
        Click(x, y);
    }
    void UntilStopped(KeySlider* slider) {
        for (int i = 0; i < 200 && slider->GetMovingBar() >= 0; ++i)
            Update();
    }
    static std::vector<int> Cells(const KeySlider::Bar& bar) {
        return {bar.col1, bar.row1, bar.col2, bar.row2};
    }
};

} // namespace

TEST_F(KeySliderTest, ABarSlidesTowardsTheHalfPressedUpToTheNextBarOrTheEdge) {
    Board();
    struct Case {
        int bar;
        bool lower;
        std::vector<int> cells;
        float x, y; // where it stops
    };
    const Case cases[] = {
        {kKey, true, {0, 1, 1, 1}, 20, 60},      // at the edge already: nothing
        {kKey, false, {1, 1, 2, 1}, 64, 60},     // next to the block
        {kBlock, true, {3, 0, 3, 1}, 140, 20},   // up to the edge
        {kBlock, false, {3, 2, 3, 3}, 140, 100}, // down to the edge
        {kSide, true, {4, 2, 5, 2}, 180, 100},   // the block next to it: nothing
        {kSide, false, {4, 2, 5, 2}, 180, 100},  // at the edge already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bar << (c.lower ? " lower" : " higher"));
        mScreens.Remove();
        Update();
        World().mMinigames.erase("lock");
        CountingSlider::sPlayed.clear();
        KeySlider* slider = Open();
        ASSERT_EQ(slider->GetBars().size(), 3u);
        const bool moves = Cells(slider->GetBars()[static_cast<size_t>(c.bar)]) != c.cells;
        Press(slider, c.bar, c.lower);
        EXPECT_EQ(slider->GetMovingBar(), moves ? c.bar : -1);
        EXPECT_EQ(Cells(slider->GetBars()[static_cast<size_t>(c.bar)]), c.cells);
        UntilStopped(slider);
        EXPECT_EQ(Piece(slider, c.bar)->mX, c.x);
        EXPECT_EQ(Piece(slider, c.bar)->mY, c.y);
        const std::vector<std::string> heard = {"slide", "piece_impact"};
        EXPECT_EQ(CountingSlider::sPlayed, moves ? heard : std::vector<std::string>());
        // The cells it left are free, those it took are not.
        const KeySlider::Bar& bar = slider->GetBars()[static_cast<size_t>(c.bar)];
        EXPECT_TRUE(slider->IsOccupied(bar.col1, bar.row1));
        EXPECT_TRUE(slider->IsOccupied(bar.col2, bar.row2));
        EXPECT_TRUE(slider->IsOccupied(-1, 0));
        EXPECT_TRUE(slider->IsOccupied(6, 0));
    }
}

TEST_F(KeySliderTest, APressWhileABarSlidesIsIgnoredAndTheBarKeepsItsArrow) {
    Board();
    KeySlider* slider = Open();
    KeySliderPiece* key = Piece(slider, kKey);
    Manager()->MouseMove(kLeft + 30, kTop + 80);
    EXPECT_EQ(key->mImage, GetImageByName("key_arrow1"));
    Manager()->MouseMove(kLeft + 90, kTop + 80);
    EXPECT_EQ(key->mImage, GetImageByName("key_arrow2"));
    Press(slider, kBlock, true);
    EXPECT_EQ(slider->GetMovingBar(), kBlock);
    Manager()->MouseMove(kLeft + 90, kTop + 80);
    Manager()->MouseDown(kLeft + 90, kTop + 80, 1);
    Manager()->MouseUp(kLeft + 90, kTop + 80, 1);
    EXPECT_EQ(slider->GetMovingBar(), kBlock);
    EXPECT_EQ(Cells(slider->GetBars()[kKey]), (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(key->mImage, GetImageByName("key_arrow2"));
    // A slide that happens shows the plain bar.
    UntilStopped(slider);
    Press(slider, kKey, false);
    EXPECT_EQ(key->mImage, GetImageByName("key"));
}

TEST_F(KeySliderTest, TheKeyWinsWhenASlideEndsInTheWinningColumnAndTheKeyholesFinishSolves) {
    Board();
    KeySlider* slider = Open();
    Press(slider, kBlock, false);
    UntilStopped(slider);
    EXPECT_FALSE(MouseBlocked());
    Press(slider, kKey, false);
    EXPECT_EQ(Cells(slider->GetBars()[kKey]), (std::vector<int>{4, 1, 5, 1}));
    UntilStopped(slider);
    EXPECT_EQ(Piece(slider, kKey)->mX, 196.0f);
    EXPECT_EQ(CountingSlider::sPlayed, (std::vector<std::string>{"slide", "piece_impact", "slide"}));
    EXPECT_TRUE(MouseBlocked());
    ASSERT_NE(slider->GetKeyhole(), nullptr);
    EXPECT_EQ(slider->GetKeyhole()->mScript->mName, "mg_keyslider_finish");
    EXPECT_FALSE(slider->IsSolvePending());
    Update(5);
    EXPECT_TRUE(slider->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(slider), 1);
    Update(20);
    EXPECT_EQ(Piece(slider, kKey)->mOpacity, 0.0f);
}

TEST_F(KeySliderTest, ABoardRestoredWithTheKeyInTheWinningColumnWaitsForASlide) {
    Board();
    World().mMinigames["lock"] = {4, 1, 5, 1, 3, 2, 3, 3, 4, 2, 5, 2};
    KeySlider* slider = Open();
    EXPECT_EQ(Piece(slider, kKey)->mX, 196.0f);
    EXPECT_EQ(Piece(slider, kBlock)->mY, 100.0f);
    Update(20);
    EXPECT_FALSE(slider->IsSolvePending());
    EXPECT_FALSE(MouseBlocked());
    slider->SaveProgress();
    EXPECT_EQ(slider->GetProgress(), (MinigameProgress{4, 1, 5, 1, 3, 2, 3, 3, 4, 2, 5, 2}));
    // Back to the start: the reset goes to the scene positions, not to the saved ones.
    slider->ButtonPress(slider->GetResetButton()->mId);
    EXPECT_EQ(Piece(slider, kKey)->mX, 20.0f);
    EXPECT_EQ(Cells(slider->GetBars()[kKey]), (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(Cells(slider->GetBars()[kBlock]), (std::vector<int>{3, 1, 3, 2}));
    EXPECT_FALSE(slider->IsOccupied(4, 1));
}

TEST_F(KeySliderTest, SavedCellsOutsideOrApartCountAsNoBoard) {
    Board();
    const MinigameProgress bad[] = {
        {4, 1, 5, 1, 3, 2, 3, 3},                                          // too short
        {5, 1, 6, 1, 3, 2, 3, 3, 4, 2, 5, 2},                              // outside
        {ProgressReader::FromSigned(-1), 1, 0, 1, 3, 2, 3, 3, 4, 2, 5, 2}, // outside
        {0, 1, 2, 1, 3, 2, 3, 3, 4, 2, 5, 2},                              // apart
        {0, 1, 1, 1, 3, 2, 4, 2, 4, 2, 5, 2},                              // across its axis
    };
    for (const MinigameProgress& words : bad) {
        SCOPED_TRACE(testing::PrintToString(words));
        mScreens.Remove();
        Update();
        World().mMinigames["lock"] = words;
        KeySlider* slider = Open();
        EXPECT_EQ(Cells(slider->GetBars()[kKey]), (std::vector<int>{0, 1, 1, 1}));
        EXPECT_EQ(Piece(slider, kKey)->mX, 20.0f);
        EXPECT_EQ(Cells(slider->GetBars()[kBlock]), (std::vector<int>{3, 1, 3, 2}));
    }
}

TEST_F(KeySliderTest, TheResetStopsASlidingBarAndWithoutTheKeyholeAWinSolvesAtOnce) {
    Board(false);
    KeySlider* slider = Open();
    EXPECT_EQ(slider->GetKeyhole(), nullptr);
    Press(slider, kBlock, false);
    Update(3);
    slider->ButtonPress(slider->GetResetButton()->mId);
    EXPECT_FALSE(Piece(slider, kBlock)->IsMoving());
    EXPECT_EQ(Piece(slider, kBlock)->mY, 60.0f);
    Update();
    EXPECT_EQ(Piece(slider, kBlock)->mY, 60.0f);
    EXPECT_EQ(slider->GetMovingBar(), -1);

    Press(slider, kBlock, false);
    UntilStopped(slider);
    Press(slider, kKey, false);
    UntilStopped(slider);
    EXPECT_TRUE(slider->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(slider), 1);
}
