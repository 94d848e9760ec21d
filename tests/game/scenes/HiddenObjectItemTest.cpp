// A hidden-object item's hit test (the polygon of a listed trigger, the image otherwise) and
// its hint: the pixel found on covered, turned, ring-shaped and clipped objects, a huge scale
// kept to the screen, and a find that tells a running sparkle.
#include "tests/game/scenes/HiddenObjectTestSupport.h"

#include <cmath>

namespace {

using hogtest::HogFixture;

const char* const kPicture = R"(
<scene-instance name='search' list-based='true'/>
<scene-instance name='plain' list-based='true'/>
<object name='kite' image='blue' x='100' y='400' trigger='true'>
  <object-instance value='2'/><object-instance value='0'/>
  <point x='100' y='400'/><point x='200' y='400'/><point x='100' y='500'/></object>
<object name='cover' image='blue' x='500' y='300'><object-instance value='0'/></object>
<object name='hidden' image='red' x='500' y='300'><object-instance value='2'/></object>
<object name='lid' image='tall' x='250' y='250'><object-instance value='0'/></object>
<object name='turned' image='red' x='200' y='300' angle='45'><object-instance value='2'/></object>
<object name='ring' image='ring' x='800' y='300'><object-instance value='2'/></object>
<object name='plain' image='red' x='1000' y='500'><object-instance value='2'/></object>
<object name='lost' image='nosuch' x='10' y='10' angle='30'><object-instance value='2'/></object>
)";

class HiddenObjectItems : public HogFixture {
protected:
    void SetUp() override {
        HogFixture::SetUp();
        AddImage("tall", 100, 200, 0xFF0000FFu);
        HogContent(kPicture);
    }
    Widget* At(const WidgetPoint& point) const {
        return Manager()->GetWidgetAt(point.x, point.y, nullptr, nullptr);
    }
};

TEST_F(HiddenObjectItems, AListedTriggerIsHitInsideItsPolygonAndAnUnlistedOneByItsImage) {
    Open("search", true);
    HiddenObjectItem* kite = Item("kite");
    ASSERT_NE(kite, nullptr);
    EXPECT_EQ(kite->GetPolygonBox(), (Rect{100, 400, 100, 100}));
    EXPECT_TRUE(kite->IsPointVisible(10, 10));
    EXPECT_FALSE(kite->IsPointVisible(90, 90)); // on the image, off the triangle
    EXPECT_FALSE(kite->IsPointVisible(-5, 10));

    Close();
    Open("plain");
    kite = Item("kite");
    ASSERT_NE(kite, nullptr);
    EXPECT_FALSE(kite->IsListed());
    EXPECT_TRUE(kite->IsPointVisible(10, 10));
    EXPECT_TRUE(kite->IsPointVisible(90, 90));
}

TEST_F(HiddenObjectItems, TheHintPointsAtTheVisiblePixelNearestTheMiddleOfWhatCanBeSeen) {
    Open("search");
    // Covered entirely by the object above it: the middle of its box.
    EXPECT_EQ(Item("hidden")->FindHintTarget().x, 550.0f);
    EXPECT_EQ(Item("hidden")->FindHintTarget().y, 350.0f);

    // A ring whose middle is transparent: of the eight grid points nearest the mean (29, 29),
    // the first visited, with x in the outer loop.
    const WidgetPoint ring = Item("ring")->FindHintTarget();
    EXPECT_EQ(ring.x, 818.0f);
    EXPECT_EQ(ring.y, 328.0f);
    EXPECT_EQ(At(ring), Item("ring"));

    // Turned by 45 degrees with its right half under the lid: a pixel of the turned square that
    // the lid leaves visible.
    HiddenObjectItem* turned = Item("turned");
    EXPECT_EQ(turned->mAngle, -45.0f);
    const WidgetPoint tip = turned->FindHintTarget();
    EXPECT_EQ(At(tip), turned);
    EXPECT_LT(tip.x, 250.0f);
    EXPECT_LE(std::fabs(tip.x - 250.0f) + std::fabs(tip.y - 350.0f), 50.0f * std::sqrt(2.0f));
    EXPECT_GT(tip.x, 250.0f - 50.0f * std::sqrt(2.0f));

    // A plain square, and the same clipped to its left 40 pixels (the clip's own edge is out).
    HiddenObjectItem* plain = Item("plain");
    EXPECT_EQ(plain->FindHintTarget().x, 1048.0f);
    EXPECT_EQ(plain->FindHintTarget().y, 548.0f);
    plain->mAbsClip.x2 = 1040.0f;
    EXPECT_EQ(plain->FindHintTarget().x, 1018.0f);
    EXPECT_EQ(plain->FindHintTarget().y, 548.0f);
}

TEST_F(HiddenObjectItems, AnObjectWithoutItsImageIsEmptyTakesNoClicksAndHintsAtItsPlace) {
    Open("search", true);
    HiddenObjectItem* lost = Item("lost");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->mWidth, 0);
    EXPECT_EQ(lost->mHeight, 0);
    EXPECT_FALSE(lost->IsPointVisible(0, 0));
    EXPECT_EQ(lost->FindHintTarget().x, 10.0f);
    EXPECT_EQ(lost->FindHintTarget().y, 10.0f);
    mHogScene->HintItem("lost");
    EXPECT_NE(lost->GetHint(), nullptr);
}

TEST_F(HiddenObjectItems, AHugeScaleOrClipKeepsTheSearchOnTheScreen) {
    Open("search");
    HiddenObjectItem* plain = Item("plain");
    plain->mScaleX = 1e30f;
    plain->mScaleY = 1e30f;
    plain->mAbsClip = {-1e30f, -1e30f, 1e30f, 1e30f};
    plain->mTransformDirty = true;
    const WidgetPoint target = plain->FindHintTarget();
    EXPECT_GE(target.x, 0.0f);
    EXPECT_LT(target.x, 1280.0f);
    EXPECT_GE(target.y, 0.0f);
    EXPECT_LT(target.y, 720.0f);
}

TEST_F(HiddenObjectItems, TheSparkleCarriesTheTargetAndAFindTellsItBeforeTheFindRuns) {
    Open("search", true);
    HiddenObjectItem* plain = Item("plain");
    plain->ShowHint();
    AnimationWidget* hint = plain->GetHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->mParent, mHogScene);
    EXPECT_EQ(hint->mZOrder, 0x100000);
    EXPECT_EQ(hint->mVariables["target-x"], "1048");
    EXPECT_EQ(hint->mVariables["target-y"], "548");
    Widget* sparkle = hint->mObjects["item"];
    ASSERT_NE(sparkle, nullptr);
    // A second hint replaces the first.
    plain->ShowHint();
    EXPECT_NE(plain->GetHint(), hint);
    EXPECT_EQ(hint->mParent, nullptr);
    hint = plain->GetHint();
    sparkle = hint->mObjects["item"];

    ClickAt(1050, 550, 0);
    EXPECT_TRUE(plain->IsFound());
    EXPECT_EQ(hint->mVariables["done"], "1");
    EXPECT_EQ(hint->mObjects.count("item"), 0u);
    EXPECT_EQ(sparkle->mParent, nullptr);
    // Resumed past its pause, it ended.
    EXPECT_EQ(hint->mParent, nullptr);
    EXPECT_EQ(plain->GetHint(), nullptr);
    EXPECT_EQ(plain->mScript->mName, "item_selected");
}

} // namespace
