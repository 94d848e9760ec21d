// The map puzzle: pieces dragged through the widget manager snap within the threshold and stay
// loose beyond it; a template that is no pattern of one number makes no pieces; an item brings
// its missing piece in, centred on the drop, once; the trigger shows while only missing pieces
// are left; the last piece plays the solved script, whose "finish" solves; and the board comes
// back as it was left.
#include "game/minigames/MapPuzzle.h"

#include "base/MTRand.h"
#include "engine/Constants.h"
#include "game/scenes/DraggableWidget.h"
#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::MinigameFixture;

// The container of a popup minigame 400 x 300 lies at (440, 210); the pieces are 40 x 30.
constexpr int kPopupX = 440;
constexpr int kPopupY = 210;
const std::pair<int, int> kTargets[] = {{50, 50}, {150, 50}, {50, 150}};

class MapPuzzleTest : public MinigameFixture {
protected:
    MapPuzzle* Open(const std::string& attributes, const std::string& commands = "",
                    const std::string& pieceImage = "piece") {
        mAssets.clear();
        AddImage("piece", 40, 30, 0xFFE0C080u);
        AddImage("wide", 2000, 30, 0xFFE0C080u);
        std::string objects;
        for (int n = 1; n <= 3; ++n)
            objects += "<object name='p" + std::to_string(n) + "'><object-state name='s' image='" +
                       pieceImage + "' x='" + std::to_string(kTargets[n - 1].first) + "' y='" +
                       std::to_string(kTargets[n - 1].second) + "'/></object>";
        objects +=
            "<trigger name='gap'><point x='300' y='200'/><point x='390' y='200'/><point x='390' y='290'/>"
            "<trigger-state name='on'/></trigger>";
        Content("<scene name='m' minigame='map-puzzle' background='bg' auto-start='true'>" + objects +
                    "</scene>",
                "<minigame name='m' pause='2' solved='solved_map' trigger='gap' " + attributes + ">" +
                    commands + "</minigame>",
                "<animation name='solved_map'><pause time='2'/><signal message='finish'/></animation>");
        // The content is loaded afresh, and the host with it.
        mHostWidget = nullptr;
        gIntConstants["hud-button-y"] = 600;
        SeedRandom(11);
        return Reopen();
    }
    MapPuzzle* Reopen() {
        auto* map = dynamic_cast<MapPuzzle*>(Popup("m"));
        EXPECT_NE(map, nullptr);
        return map;
    }
    void Leave() {
        mScreens.Remove();
        Update();
    }
    // Drags the piece by its middle until its top left lies at (x, y) of the minigame.
    void Drag(MapPuzzle* map, int index, int x, int y) {
        DraggableWidget* piece = map->GetPiece(index);
        ASSERT_NE(piece, nullptr);
        const int fromX = kPopupX + static_cast<int>(piece->mX) + 20;
        const int fromY = kPopupY + static_cast<int>(piece->mY) + 15;
        ASSERT_EQ(
            Manager()->GetWidgetAt(static_cast<float>(fromX), static_cast<float>(fromY), nullptr, nullptr),
            piece);
        Manager()->MouseMove(fromX, fromY);
        Manager()->MouseDown(fromX, fromY, 1);
        Manager()->MouseMove(kPopupX + x + 20, kPopupY + y + 15);
        Manager()->MouseUp(kPopupX + x + 20, kPopupY + y + 15, 1);
    }
    static std::pair<int, int> At(const MapPuzzle* map, int index) {
        const DraggableWidget* piece = map->GetPiece(index);
        return {static_cast<int>(piece->mX), static_cast<int>(piece->mY)};
    }
};

} // namespace

TEST_F(MapPuzzleTest, APieceLetGoWithinTheThresholdSnapsAndStaysAndOneFartherStaysLoose) {
    struct Case {
        std::string threshold;
        int dx, dy;
        bool snaps;
    };
    const Case cases[] = {
        {"", 40, 0, true},
        {"", 41, 0, false},
        {"", -24, 32, true},
        {"", 24, -33, false},
        {"threshold='5'", 3, 4, true},
        {"threshold='5'", 0, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold + " " + std::to_string(c.dx) + "," + std::to_string(c.dy));
        TearDown();
        SetUp();
        MapPuzzle* map = Open("template='p%d' pieces='3' " + c.threshold);
        ASSERT_NE(map, nullptr);
        Drag(map, 0, 50 + c.dx, 50 + c.dy);
        EXPECT_EQ(map->IsPlaced(0), c.snaps);
        EXPECT_EQ(At(map, 0), c.snaps ? std::make_pair(50, 50) : std::make_pair(50 + c.dx, 50 + c.dy));
        // A placed piece is final: it takes no more presses.
        EXPECT_EQ(map->GetPiece(0)->mMouseVisible, !c.snaps);
    }
}

TEST_F(MapPuzzleTest, WithTheButtonsAtTheTopPiecesScatterAndAreDraggedOnlyBetweenThemAndTheBar) {
    MapPuzzle* map = Open("template='p%d' pieces='3'");
    ASSERT_NE(map, nullptr);
    Leave();
    // The buttons' pictures end at 100 and the bar starts at 500, on the screen.
    gIntConstants["hud-button-y"] = 10;
    mHud.mFreeTop = 100;
    mHud.mFreeBottom = 500;
    for (int entry = 0; entry < 20; ++entry) {
        SCOPED_TRACE(entry);
        World().mMinigames.clear();
        map = Reopen();
        ASSERT_NE(map, nullptr);
        for (int i = 0; i < 3; ++i) {
            const auto [x, y] = At(map, i);
            EXPECT_GE(x, -kPopupX);
            EXPECT_LT(x, 1280 - 40 - kPopupX);
            EXPECT_GE(y, 100 - kPopupY);
            EXPECT_LT(y, 500 - 30 - kPopupY);
            EXPECT_EQ(map->GetPiece(i)->mClampTop, 100 - kPopupY);
            EXPECT_EQ(map->GetPiece(i)->mClampHeight, 500 - 100 - 30);
        }
        if (entry + 1 < 20) Leave();
    }
    // Dragged toward the foot of the screen or its top, a piece stops short of the bar and the
    // buttons: none is left under the HUD.
    Drag(map, 0, 0, 700 - kPopupY);
    EXPECT_EQ(At(map, 0).second, 500 - 30 - kPopupY - 1);
    Drag(map, 1, 0, -kPopupY);
    EXPECT_EQ(At(map, 1).second, 100 - kPopupY);

    // Rows kept for the opening words at the top of the free rows: the pieces are dealt below
    // them, and may still be dragged up into them.
    gIntConstants["map-pieces-top"] = 180;
    for (int entry = 0; entry < 20; ++entry) {
        SCOPED_TRACE(entry);
        Leave();
        World().mMinigames.clear();
        map = Reopen();
        ASSERT_NE(map, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(At(map, i).second, 180 - kPopupY);
            EXPECT_LT(At(map, i).second, 500 - 30 - kPopupY);
            EXPECT_EQ(map->GetPiece(i)->mClampTop, 100 - kPopupY);
        }
    }
    Drag(map, 2, 0, -kPopupY);
    EXPECT_EQ(At(map, 2).second, 100 - kPopupY);
    gIntConstants.erase("map-pieces-top");
}

TEST_F(MapPuzzleTest, ATemplateThatIsNoPatternOfOneNumberMakesNoPieces) {
    for (const char* pattern : {"%s", "%d %d", "%n", "p", "p%d%s", "%99999999d", "%c", "%"}) {
        SCOPED_TRACE(pattern);
        TearDown();
        SetUp();
        MapPuzzle* map = Open(std::string("template='") + pattern + "' pieces='3'");
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->PieceCount(), 0);
        EXPECT_NE(map->FindObject("p1"), nullptr);
        // With nothing to place, the map is whole.
        EXPECT_NE(map->GetSolvedAnimation(), nullptr);
        EXPECT_GE(UpdatesUntilComplete(map), 1);
        mScreens.EndClose();
        Update();
        EXPECT_FALSE(MouseBlocked());
    }
}

TEST_F(MapPuzzleTest, TheItemBringsItsPieceInCentredOnTheDropOnceAndTheLastPieceSolves) {
    MapPuzzle* map =
        Open("template='p%d' pieces='3'", "<missing piece='3' item='scrap'/><missing piece='9' item='x'/>"
                                          "<missing piece='0' item='x'/>");
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->IsHidden(2));
    EXPECT_FALSE(map->GetPiece(2)->mVisible);
    EXPECT_EQ(map->GetPending(), 1);
    EXPECT_FALSE(map->IsSkippable());
    EXPECT_FALSE(mHud.mEnabled);
    EXPECT_FALSE(map->GetTrigger()->mVisible);

    Drag(map, 0, 52, 48);
    Drag(map, 1, 150, 50);
    // Only the missing piece is left: the trigger shows.
    EXPECT_TRUE(map->GetTrigger()->mVisible);
    EXPECT_FALSE(map->UseItem("key", 200, 200));
    // The drop point is the minigame's own: the piece's middle lands on it.
    EXPECT_TRUE(map->UseItem("scrap", 300, 100));
    EXPECT_EQ(At(map, 2), std::make_pair(280, 85));
    EXPECT_TRUE(map->GetPiece(2)->mVisible);
    EXPECT_FALSE(map->GetTrigger()->mVisible);
    EXPECT_TRUE(map->IsSkippable());
    EXPECT_TRUE(mHud.mEnabled);
    EXPECT_FALSE(map->UseItem("scrap", 300, 100));

    Drag(map, 2, 60, 140);
    EXPECT_TRUE(map->IsPlaced(2));
    ASSERT_NE(map->GetSolvedAnimation(), nullptr);
    EXPECT_FALSE(mHud.mEnabled);
    EXPECT_FALSE(map->IsSolvePending());
    // "finish" solves, after the pause.
    const int updates = UpdatesUntilComplete(map);
    EXPECT_GE(updates, 3);
    EXPECT_LE(updates, 8);
}

TEST_F(MapPuzzleTest, TheBoardComesBackAsLeftWithItsPlacedPiecesSnappedAgain) {
    MapPuzzle* map = Open("template='p%d' pieces='3'", "<missing piece='2' item='scrap'/>");
    ASSERT_NE(map, nullptr);
    Drag(map, 0, 45, 55);
    Drag(map, 2, 300, 200);
    Leave();
    const MinigameProgress stored = World().mMinigames["m"];
    ASSERT_EQ(stored.size(), 7u);
    EXPECT_EQ(std::vector<uint32_t>(stored.begin(), stored.begin() + 2), (std::vector<uint32_t>{50, 50}));
    EXPECT_EQ(std::vector<uint32_t>(stored.begin() + 4, stored.end()), (std::vector<uint32_t>{300, 200, 1}));

    map = Reopen();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->IsPlaced(0));
    EXPECT_FALSE(map->GetPiece(0)->mMouseVisible);
    EXPECT_EQ(At(map, 2), std::make_pair(300, 200));
    EXPECT_FALSE(map->IsPlaced(2));
    EXPECT_TRUE(map->IsHidden(1));
    map->SaveProgress();
    EXPECT_EQ(map->GetProgress(), stored);
    Leave();

    // Supplied, then left: it comes back supplied, where it lay; far-off words stay on the screen.
    World().mMinigames["m"] = {50, 50, ProgressReader::FromSigned(-90000), 90000, 300, 200, 0};
    map = Reopen();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->IsHidden(1));
    EXPECT_EQ(map->GetPending(), 0);
    EXPECT_TRUE(mHud.mEnabled);
    EXPECT_EQ(At(map, 1), std::make_pair(-kPopupX, 600 - 30 - 1 - kPopupY));
    Leave();

    // Words of another board: scattered afresh.
    World().mMinigames["m"] = {50, 50};
    map = Reopen();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->IsPlaced(0));
    EXPECT_TRUE(map->IsHidden(1));
}

TEST_F(MapPuzzleTest, AMissingPieceObjectCountsAsPlacedAndTheScatterNeverLeavesTheScreen) {
    MapPuzzle* map = Open("template='p%d' pieces='4' frame='p2'");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->PieceCount(), 4);
    EXPECT_TRUE(map->IsPlaced(3));
    EXPECT_EQ(map->GetPiece(3), nullptr);
    for (int i = 0; i < 3; ++i) {
        const auto [x, y] = At(map, i);
        EXPECT_GE(x, -kPopupX);
        EXPECT_LT(x, 1280 - 40 - kPopupX);
        EXPECT_GE(y, -kPopupY);
        EXPECT_LT(y, 600 - 30 - kPopupY);
    }
    Leave();

    // A piece wider than the screen: its range across is empty, not negative; without a HUD row
    // below the play ("hud-button-y" missing, or at the top) the pieces keep to the screen.
    TearDown();
    SetUp();
    map = Open("template='p%d' pieces='1'", "", "wide");
    ASSERT_NE(map, nullptr);
    Leave();
    gIntConstants.erase("hud-button-y");
    World().mMinigames.clear();
    map = Reopen();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(At(map, 0).first, -kPopupX);
    EXPECT_GE(At(map, 0).second, -kPopupY);
    EXPECT_LT(At(map, 0).second, 720 - 30 - kPopupY);
    EXPECT_EQ(map->GetPiece(0)->mClampHeight, 720 - 30);
}
