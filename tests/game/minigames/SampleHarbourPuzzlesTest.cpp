// The harbour's puzzles as content/data holds them, on the real library, each solved by the
// clicks and drags a player (or a route) makes on its named pieces: the buoys by two clicks,
// the ferry's gears by turning each plate back to where it was dealt from, and the sea chart by
// dragging its pieces home and dropping the attic's chart piece on its gap. The harbour's things
// open them. With BW_MINIGAME_PICTURES naming a folder, each is drawn there as a PNG file.
#include "base/MTRand.h"
#include "engine/Localization.h"
#include "game/minigames/Circuitboard.h"
#include "game/minigames/MapPuzzle.h"
#include "game/scenes/DraggableWidget.h"
#include "game/scenes/ShuffleGenerator.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <cstdlib>
#include <set>

namespace {

using minigametest::SampleMinigameFixture;

class Seeded : public ShuffleGenerator {
public:
    int Draw() override {
        mState = mState * 1103515245u + 12345u;
        return static_cast<int>((mState >> 16) & kMax);
    }
    unsigned mState = 2026;
};

class SampleHarbourPuzzles : public SampleMinigameFixture {
protected:
    Minigame* Open(const std::string& name) {
        LoadResources(name);
        Minigame* minigame = Popup(name);
        EXPECT_NE(minigame, nullptr) << name;
        if (minigame != nullptr) {
            EXPECT_EQ(minigame->GetState(), kMinigamePlaying);
        }
        return minigame;
    }
    // The middle of a piece the minigame names to its script, on the screen.
    static WidgetPoint Middle(Minigame* minigame, const std::string& name) {
        Widget* widget = nullptr;
        if (const auto object = minigame->mObjects.find(name); object != minigame->mObjects.end())
            widget = object->second;
        else if (const auto button = minigame->mButtonsByName.find(name);
                 button != minigame->mButtonsByName.end())
            widget = button->second.mButton;
        EXPECT_NE(widget, nullptr) << name;
        if (widget == nullptr) return {0, 0};
        return widget->LocalToAbsolute(static_cast<float>(widget->mWidth) / 2,
                                       static_cast<float>(widget->mHeight) / 2);
    }
    void ClickNamed(Minigame* minigame, const std::string& name) {
        const WidgetPoint at = Middle(minigame, name);
        Click(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    // Solved, its pause through and its screen closed: the record's effects apply.
    void ExpectSolvedInto(Minigame* minigame, const std::string& entity, const std::string& state) {
        EXPECT_GT(UpdatesUntilComplete(minigame), 0);
        ASSERT_EQ(mScreens.mCloses.size(), 1u);
        mScreens.EndClose();
        EXPECT_EQ(Entry(entity).mState, state);
    }
};

} // namespace

TEST_F(SampleHarbourPuzzles, EveryNameThePuzzlesUseResolvesAndTheHarbourOpensThem) {
    EXPECT_EQ(sMessages.find("FATAL ERROR"), std::string::npos) << sMessages;
    for (const char* script : {"mg_circuitboard_tile_rotate", "sea_chart_solved"})
        EXPECT_TRUE(SceneItem::IsRunnableScript(script)) << script;
    for (const char* name : {"buoy_lights", "ferry_gears", "sea_chart"}) {
        SCOPED_TRACE(name);
        const MinigameSceneRecord* record = FindMinigameScene(name);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(MinigameTypes::Instance().Has(record->mMinigame));
        EXPECT_NE(GetLocalizedString(record->mText), "");
        EXPECT_TRUE(Assets::IsDeferredImage(record->mBackground)) << record->mBackground;
        for (const SceneEntity& entity : record->mEntities)
            for (const ObjectState& state : entity.mObjectStates)
                EXPECT_TRUE(state.mImage.empty() || Assets::IsDeferredImage(state.mImage)) << state.mImage;
    }
    EXPECT_NE(GetLocalizedString("chart_gap_hint"), "");
    const SceneRecord* harbour = FindSceneDefinition("harbour");
    ASSERT_NE(harbour, nullptr);
    std::set<std::string> opened;
    for (const SceneEntity& entity : harbour->mEntities)
        for (const ObjectState& state : entity.mObjectStates)
            for (const Interaction& interaction : state.mInteractions)
                if (interaction.mActionType == 2) opened.insert(interaction.mAction);
    for (const char* name : {"buoy_lights", "ferry_gears", "sea_chart"})
        EXPECT_EQ(opened.count(name), 1u) << name;
}

TEST_F(SampleHarbourPuzzles, TheBuoysGoOutWithAClickOnTheFirstAndOneOnTheMiddle) {
    Minigame* buoys = Open("buoy_lights");
    ASSERT_NE(buoys, nullptr);
    Update(120);
    Picture("buoy_lights");
    ClickNamed(buoys, "light_1_1");
    EXPECT_FALSE(buoys->IsSolvePending());
    // The reset brings the start back; the two clicks again put every lamp out.
    ClickNamed(buoys, "reset");
    ClickNamed(buoys, "light_1_1");
    ClickNamed(buoys, "light_2_2");
    EXPECT_TRUE(buoys->IsSolvePending());
    Update(30);
    Picture("buoy_lights_solved");
    ExpectSolvedInto(buoys, "buoys", "lit");
}

TEST_F(SampleHarbourPuzzles, TheFerrysGearsRunOnceEachPlateIsTurnedBackToItsPlace) {
    Seeded seeded;
    SetShuffleGenerator(&seeded);
    auto* gears = dynamic_cast<Circuitboard*>(Open("ferry_gears"));
    ASSERT_NE(gears, nullptr);
    Update(20);
    Picture("ferry_gears");
    // A plate dealt at rotation r comes back with r left clicks.
    for (int row = 1; row <= 6 && !gears->IsSolvePending(); ++row) {
        for (int col = 1; col <= 6 && !gears->IsSolvePending(); ++col) {
            const int index = (row - 1) * 6 + (col - 1);
            while (gears->GetRotation(index) != 0 && !gears->IsSolvePending()) {
                ClickNamed(gears, "gear_" + std::to_string(row) + "_" + std::to_string(col));
                Update(15);
            }
        }
    }
    SetShuffleGenerator(nullptr);
    EXPECT_TRUE(gears->IsSolvePending());
    for (int colour = 0; colour < Circuitboard::kCircuits; ++colour)
        EXPECT_TRUE(gears->IsConnected(colour)) << colour;
    Update(20);
    Picture("ferry_gears_solved");
    ExpectSolvedInto(gears, "gearbox", "turning");
}

TEST_F(SampleHarbourPuzzles, TheSeaChartIsWholeOnceItsPiecesAreHomeAndTheAtticsPieceIsDropped) {
    SeedRandom(5);
    auto* chart = dynamic_cast<MapPuzzle*>(Open("sea_chart"));
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->PieceCount(), 4);
    EXPECT_FALSE(chart->IsSkippable());
    Update(20);
    Picture("sea_chart");
    const WidgetPoint origin = chart->GetAbsolutePosition();
    const std::pair<int, int> homes[4] = {{400, 160}, {640, 160}, {400, 320}, {640, 320}};
    for (int piece : {0, 1, 3}) {
        SCOPED_TRACE(piece);
        DraggableWidget* widget = chart->GetPiece(piece);
        // Scattered on the screen.
        const WidgetPoint at = widget->LocalToAbsolute(0, 0);
        EXPECT_GE(at.x, 0.0f);
        EXPECT_GE(at.y, 0.0f);
        EXPECT_LE(at.x + static_cast<float>(widget->mWidth), 1280.0f);
        EXPECT_LE(at.y + static_cast<float>(widget->mHeight), 720.0f);
        // Grabbed where a click reaches it: another piece or the frame may lie over its middle.
        WidgetPoint from = Middle(chart, "chart_piece_" + std::to_string(piece + 1));
        WidgetPoint grab = {0, 0};
        for (int gy = 1; gy < 8 && grab.x == 0; ++gy)
            for (int gx = 1; gx < 8 && grab.x == 0; ++gx) {
                const WidgetPoint point =
                    widget->LocalToAbsolute(static_cast<float>(widget->mWidth * gx / 8),
                                            static_cast<float>(widget->mHeight * gy / 8));
                if (Manager()->GetWidgetAt(point.x, point.y, nullptr, nullptr) == widget) grab = point;
            }
        ASSERT_NE(grab.x, 0.0f);
        const WidgetPoint corner = widget->LocalToAbsolute(0, 0);
        from = grab;
        const int toX = static_cast<int>(origin.x + grab.x - corner.x) + homes[piece].first + 7;
        const int toY = static_cast<int>(origin.y + grab.y - corner.y) + homes[piece].second - 5;
        Manager()->MouseMove(static_cast<int>(from.x), static_cast<int>(from.y));
        Manager()->MouseDown(static_cast<int>(from.x), static_cast<int>(from.y), 1);
        Manager()->MouseMove(toX, toY);
        Manager()->MouseUp(toX, toY, 1);
        EXPECT_TRUE(chart->IsPlaced(piece));
    }
    // Only the attic's piece is missing: the gap tells of it.
    EXPECT_TRUE(chart->GetTrigger()->mVisible);
    Picture("sea_chart_gap");
    EXPECT_TRUE(chart->UseItem("chart_piece", 520, 400));
    EXPECT_TRUE(chart->IsPlaced(2));
    ASSERT_NE(chart->GetSolvedAnimation(), nullptr);
    Update(40);
    Picture("sea_chart_solved");
    ExpectSolvedInto(chart, "chart_table", "whole");
}
