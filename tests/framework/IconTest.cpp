#include "framework/Icon.h"

#include "tests/framework/ControlTestSupport.h"

#include <cmath>

namespace {

class IconTest : public ControlFixture {
protected:
    // A 60 x 20 image of three 20 x 20 cels.
    Image* Cels() {
        Image* image = MakeImage(60, 20);
        image->mColumns = 3;
        return image;
    }
    Icon* AddIcon(float x, float y) {
        auto* icon = new Icon(x, y, Cels(), -1);
        mManager->AddWidget(icon);
        return icon;
    }
    void Steps(int count, float steps = 1.0f) {
        for (int i = 0; i < count; ++i)
            mManager->UpdateFrameSmooth(steps);
    }
};

// One cel in size, placed about x by n, silent, home where it was placed; it draws its cel.
TEST_F(IconTest, PlacementHomeAndCel) {
    const struct {
        int n;
        float x;
    } cases[] = {{-1, 100}, {0, 90}, {1, 80}, {2, 70}};
    for (const auto& c : cases) {
        Icon icon(100.7f, 50.2f, Cels(), c.n);
        EXPECT_EQ(icon.mX, c.x + 0.7f) << c.n;
        EXPECT_EQ(icon.mWidth, 20);
        EXPECT_EQ(icon.mHeight, 20);
        EXPECT_EQ(icon.mHomeX, static_cast<int>(c.x)) << c.n;
        EXPECT_EQ(icon.mHomeY, 50);
        EXPECT_FALSE(icon.mSoundsOn);
        EXPECT_EQ(icon.mOverImage, icon.mUpImage);
        EXPECT_EQ(icon.mDownImage, icon.mUpImage);
    }
    Icon bare(10, 10, nullptr, 0);
    EXPECT_EQ(bare.mWidth, 0);
    EXPECT_TRUE(DrawCalls(&bare).empty());

    Icon* icon = AddIcon(100, 50);
    icon->mCel = 2;
    const std::vector<SlotCall> calls = DrawCalls(icon);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].source.x, 40);
    EXPECT_EQ(calls[0].source.width, 20);
    icon->Move(300, 300);
    icon->MoveToStoredPosition();
    EXPECT_EQ(icon->mX, 100);
    EXPECT_EQ(icon->mY, 50);
    icon->Remove();
}

// At a constant speed, per smooth step, landing exactly on the target; the keep value holds
// a coordinate; a derived speed over 100 pixels is ln(100) * 1.8 - 0.1.
TEST_F(IconTest, GlidesAndArrives) {
    Icon* icon = AddIcon(100, 50);
    icon->MoveTo(Icon::kKeepValue, 50, 0, 95, false, 10);
    EXPECT_EQ(icon->mVelocityX, 0);
    EXPECT_EQ(icon->mVelocityY, 10);
    mManager->mDirty = false;
    Steps(1, 2.5f);
    EXPECT_EQ(icon->mY, 75);
    EXPECT_TRUE(mManager->mDirty);
    Steps(7);
    EXPECT_EQ(icon->mY, 145);
    EXPECT_EQ(icon->mVelocityY, 0);
    EXPECT_EQ(icon->mX, 100);
    mManager->mDirty = false;
    Steps(1);
    EXPECT_FALSE(mManager->mDirty);

    icon->MoveTo(200, 145, 0, 0, false, -1);
    EXPECT_NEAR(icon->mVelocityX, 8.189f, 0.001f);
    EXPECT_EQ(icon->mVelocityY, 0);
    Steps(13);
    EXPECT_EQ(icon->mX, 200);
    EXPECT_EQ(icon->mVelocityX, 0);

    // Speed 0 jumps and stops, also in the middle of a glide.
    icon->MoveTo(400, 145, 0, 0, false, 5);
    Steps(2);
    icon->MoveTo(10, 20, 1, 2, false, 0);
    Steps(3);
    EXPECT_EQ(icon->mX, 11);
    EXPECT_EQ(icon->mY, 22);
    EXPECT_EQ(FlushDeletes(), 0);
    icon->Remove();
}

// Removal on arrival: after the glide, at once when already there, and at once for a distance
// so short that the derived speed is 0 or less (it used to move away for ever).
TEST_F(IconTest, RemovesItselfOnArrival) {
    Icon* gliding = AddIcon(0, 0);
    gliding->MoveTo(30, 0, 0, 0, true, 10);
    Steps(2);
    EXPECT_EQ(FlushDeletes(), 0);
    Steps(1);
    EXPECT_EQ(FlushDeletes(), 1);

    Icon* resting = AddIcon(0, 0);
    resting->MoveTo(0, 0, 0, 0, true, 10);
    EXPECT_EQ(resting->mParent, nullptr);
    EXPECT_EQ(FlushDeletes(), 1);

    for (float distance : {0.5f, 1.0f, 1.05f}) {
        Icon* near = AddIcon(0, 0);
        near->MoveTo(distance, 0, 0, 0, false, -1);
        EXPECT_EQ(near->mX, distance);
        EXPECT_EQ(near->mVelocityX, 0);
        near->MoveTo(0, 0, 0, 0, true, -1);
        EXPECT_EQ(near->mParent, nullptr) << distance;
        EXPECT_EQ(FlushDeletes(), 1);
    }
}

// With bring to front set, a press raises it above its siblings.
TEST_F(IconTest, BringsItselfToFrontOnPress) {
    Icon* bottom = AddIcon(100, 100);
    Icon* top = AddIcon(100, 100);
    mManager->MouseDown(105, 105, 1);
    mManager->MouseUp(105, 105, 1);
    EXPECT_EQ(mManager->mChildren.back(), top);
    bottom->mBringToFrontOnPress = true;
    top->mMouseVisible = false;
    mManager->MouseDown(105, 105, 1);
    mManager->MouseUp(105, 105, 1);
    EXPECT_EQ(mManager->mChildren.back(), bottom);
    bottom->Remove();
    top->Remove();
}

} // namespace
