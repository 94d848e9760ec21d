/*
 * Puts a DraggableWidget into the manager and plays mouse gestures on it, checking where the piece
 * ends up and which ids its listener collects. Piece builds the content and the widget, and Drag
 * then sends the whole press, move and release through the manager, so hit testing takes part as
 * well. The recorded ids pile up over a test's drags. Expected positions follow from the grab
 * offset and from the clamp, whose largest coordinate is start plus size minus one.
 */
#include "game/scenes/DraggableWidget.h"

#include "framework/ButtonListener.h"
#include "framework/WidgetManager.h"
#include "game/scenes/CurrentMinigame.h"
#include "tests/game/scenes/SceneTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using scenetest::SceneFixture;

class Releases : public ButtonListener {
public:
    void ButtonDepress(int id) override { mIds.push_back(id); }
    std::vector<int> mIds;
};

class DraggableFixture : public SceneFixture {
protected:
    // A 100 x 100 piece at (x, y) in the manager, listened to.
    DraggableWidget* Piece(float x, float y, bool draggable) {
        Content("<scene name='s'><scene-state name='a'/></scene>");
        auto* piece = new DraggableWidget(x, y, GetImageByName("red"), -1);
        piece->mDraggable = draggable;
        piece->mListener = &mReleases;
        Manager()->AddWidget(piece);
        return piece;
    }
    void Drag(int fromX, int fromY, int toX, int toY) {
        Manager()->MouseMove(fromX, fromY);
        Manager()->MouseDown(fromX, fromY, 1);
        Manager()->MouseMove((fromX + toX) / 2, (fromY + toY) / 2);
        Manager()->MouseMove(toX, toY);
        Manager()->MouseUp(toX, toY, 1);
    }
    Releases mReleases;
};

TEST_F(DraggableFixture, APieceFollowsThePointWhereItWasGrabbedAndTellsItsReleaseOnce) {
    DraggableWidget* piece = Piece(200, 200, true);
    // The grab is 30 right of and 40 below the corner, and that offset is kept: 530 - 30 = 500 and
    // 140 - 40 = 100.
    Drag(230, 240, 530, 140);
    EXPECT_EQ(piece->mX, 500);
    EXPECT_EQ(piece->mY, 100);
    EXPECT_EQ(mReleases.mIds, std::vector<int>{piece->mId});
}

TEST_F(DraggableFixture, AFixedPieceStaysWhereItIsAndSaysItWasLetGoOnlyWhenTheMouseIsOverIt) {
    DraggableWidget* piece = Piece(200, 200, false);
    // Released at (530, 140), outside the piece's 200 to 300 square, so the listener hears
    // nothing.
    Drag(230, 240, 530, 140);
    EXPECT_EQ(piece->mX, 200);
    EXPECT_EQ(piece->mY, 200);
    EXPECT_TRUE(mReleases.mIds.empty());
    Drag(230, 240, 240, 250);
    EXPECT_EQ(mReleases.mIds, std::vector<int>{piece->mId});
}

TEST_F(DraggableFixture, WithoutAMinigameThePieceKeepsToTheScreenAtBothEdges) {
    // Comes before Piece, because the clamp is already filled in when Piece returns.
    SetCurrentMinigame(nullptr);
    DraggableWidget* piece = Piece(200, 200, true);
    EXPECT_EQ(piece->mClampWidth, 1280 - 100);
    EXPECT_EQ(piece->mClampHeight, 720 - 100);
    Drag(210, 210, 5000, 5000); // far past the right and bottom edges
    EXPECT_EQ(piece->mX, 1179); // left + width - 1
    EXPECT_EQ(piece->mY, 619);
    // The piece now stands at (1179, 619), so the grab has to start there to hit it.
    Drag(1190, 630, -5000, -5000);
    EXPECT_EQ(piece->mX, 0);
    EXPECT_EQ(piece->mY, 0);
}

TEST_F(DraggableFixture, AClampSetBeforeEnteringTheTreeIsKept) {
    Content("<scene name='s'><scene-state name='a'/></scene>");
    auto* piece = new DraggableWidget(300, 300, GetImageByName("red"), -1);
    piece->mDraggable = true;
    piece->mClampLeft = 250;
    piece->mClampTop = 280;
    piece->mClampWidth = 100;
    piece->mClampHeight = 50;
    Manager()->AddWidget(piece);
    // Unclamped the piece would reach (890, 0); the preset clamp stops it at 250 + 100 - 1 = 349
    // and at its top, 280.
    Drag(310, 310, 900, 10);
    EXPECT_EQ(piece->mX, 349);
    EXPECT_EQ(piece->mY, 280);
}

} // namespace
