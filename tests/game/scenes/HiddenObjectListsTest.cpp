// The find lists: the item list's rows by key with their texts, columns and counts (also on a
// reopened screen and with a progress the definitions disagree with), a row press asking for a
// hint or showing that the button recharges; the countdown's checked format; and the countdown
// of a screen that is not list-based, to completion.
#include "tests/game/scenes/HiddenObjectTestSupport.h"

namespace {

using hogtest::HogFixture;
using Names = std::vector<std::string>;

// Each object's two values belong to the two screens in the order of the scene-instance lines: the
// first to "search", the second to "count". A 0 keeps an object off that screen's list, so rafter
// is scenery on both. The objects are laid out without overlap, so a click inside one cannot land
// on another.
const char* const kPicture = R"(
<scene-instance name='search' list-based='true'/>
<scene-instance name='count' find-text='left'/>
<object name='teapot' image='blue' x='100' y='300'><object-instance value='2'/><object-instance value='1'/></object>
<object name='g1' image='red' x='300' y='300' part-of-group='true' group='shells'>
  <object-instance value='2'/><object-instance value='1'/></object>
<object name='g2' image='red' x='420' y='300' part-of-group='true' group='shells'>
  <object-instance value='2'/><object-instance value='1'/></object>
<object name='g3' image='red' x='540' y='300' part-of-group='true' group='shells'>
  <object-instance value='2'/><object-instance value='1'/></object>
<object name='medal' image='blue' x='700' y='300'><object-instance value='2'/><object-instance value='1'/></object>
<object name='k1' image='blue' x='0' y='500'><object-instance value='1'/><object-instance value='1'/></object>
<object name='k2' image='blue' x='120' y='500'><object-instance value='1'/><object-instance value='1'/></object>
<object name='k3' image='blue' x='240' y='500'><object-instance value='1'/><object-instance value='2'/></object>
<object name='rafter' image='red' x='800' y='500'><object-instance value='0'/><object-instance value='0'/></object>
)";

// Besides the well-formed "left", "two" holds two numbers and "words" a string conversion: formats
// that a single count must not be passed to.
const char* const kTexts = "<id tag='medal' value='Medal'/><id tag='left' value='Left to find: %d'/>"
                           "<id tag='two' value='%d of %d'/><id tag='words' value='Look %s'/>"
                           "<id tag='done_text' value='All found'/>";

class FindLists : public HogFixture {
protected:
    void SetUp() override {
        HogFixture::SetUp();
        HogContent(kPicture, "", "", kTexts);
    }
    // The name must be one of kPicture's screens, since the lookup's result is dereferenced
    // unchecked.
    const HiddenObjectInstance& Instance(const std::string& name) { return *FindHiddenObjectScene(name); }
    // Stores the progress before Open, so that the screen opens as on a later visit and shows
    // exactly these names instead of picking its own.
    HiddenObjectItemList* ListFor(const Names& listed, const std::set<std::string>& found) {
        HogProgress& progress = mUniverse.HogProgress("search");
        progress.mListed = listed;
        progress.mSelected = found;
        progress.mStarted = true;
        Open("search");
        return mScreen.mItemList;
    }
    // An empty name stands both for a widget that is gone and for one without a script, so a
    // comparison fails instead of following a null pointer.
    static std::string Script(const HiddenObjectItemList::Row& row) {
        return row.mWidget.Get() != nullptr && row.mWidget.Get()->mScript != nullptr
                   ? row.mWidget.Get()->mScript->mName
                   : "";
    }
    static std::string Text(const HiddenObjectItemList::Row& row) {
        return row.mWidget.Get() != nullptr ? row.mWidget.Get()->mVariables["text"] : "";
    }
};

// Finding and completing are counted apart: ItemFound changes a row's text and script at once,
// while ItemDone alone brings the list closer to complete.
TEST_F(FindLists, AGroupRowCountsItsObjectsDownAndAPlainRowShowsItsNameAlone) {
    HiddenObjectItemList* list = ListFor({"teapot", "g1", "g2", "g3"}, {});
    ASSERT_NE(list, nullptr);
    const auto& rows = list->GetRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mKey, "teapot");
    EXPECT_EQ(Text(rows[0]), "Teapot");
    EXPECT_EQ(Script(rows[0]), "list_item");
    EXPECT_EQ(Text(rows[1]), "(3) Shells");
    // Objects are counted, not rows: one teapot and three shells.
    EXPECT_EQ(list->GetRemaining(), 4);

    // The count goes 3, 2, 1, 0. The number is shown only above one, so the last two texts are
    // equal and only the script tells the final find from an update.
    const char* const after[][2] = {
        {"(2) Shells", "list_item_update"}, {"Shells", "list_item_update"}, {"Shells", "list_item_final"}};
    for (const auto& [text, script] : after) {
        list->ItemFound("shells");
        EXPECT_EQ(Text(rows[1]), text);
        EXPECT_EQ(Script(rows[1]), script);
    }
    // More finds than objects, and keys without a row, change nothing.
    list->ItemFound("shells");
    list->ItemFound("nothing");
    EXPECT_EQ(rows[1].mCount, 0);
    list->ItemFound("teapot");
    EXPECT_EQ(Text(rows[0]), "Teapot");
    EXPECT_EQ(Script(rows[0]), "list_item_final");
    // All four objects have been found by now, yet the list stays incomplete until the fourth
    // ItemDone.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(list->ItemDone());
    EXPECT_FALSE(list->IsComplete());
    EXPECT_TRUE(list->ItemDone());
    EXPECT_TRUE(list->IsComplete());
    EXPECT_TRUE(list->ItemDone()); // stays done
}

TEST_F(FindLists, AReopenedListCountsWhatIsLeftAndSkipsNamesThePictureLacks) {
    HiddenObjectItemList* list = ListFor({"teapot", "nosuch", "g1", "g2", "g3", "medal"}, {"teapot", "g1"});
    const auto& rows = list->GetRows();
    ASSERT_EQ(rows.size(), 3u);
    // Left are g2, g3 and medal; the two found objects and "nosuch" do not count.
    EXPECT_EQ(list->GetRemaining(), 3);
    // A row whose objects were all found earlier is still made, and keeps its place with a script
    // of its own.
    EXPECT_EQ(Script(rows[0]), "list_item_already_done");
    EXPECT_EQ(Text(rows[1]), "(2) Shells");
    // A partly found group opens like a fresh row with a lower number, not with the update script.
    EXPECT_EQ(Script(rows[1]), "list_item");
    EXPECT_EQ(Text(rows[2]), "Medal");
}

// Row k stands at x = 10 + 200 * (k / rows) and y = 5 + 40 * (k % rows). With 4 rows, k = 5 is in
// column 1, row 1, which gives (210, 45). A count of 0 or below acts as 1, which also keeps the
// division valid.
TEST_F(FindLists, RowsStandInColumnsOfTheRowCountWhichIsAtLeastOne) {
    struct Case {
        int rows;
        std::vector<std::pair<int, int>> places;
    };
    const Case cases[] = {
        {4, {{10, 5}, {10, 45}, {10, 85}, {10, 125}, {210, 5}, {210, 45}}},
        // Columns of one row each.
        {0, {{10, 5}, {210, 5}, {410, 5}, {610, 5}, {810, 5}, {1010, 5}}},
        {-3, {{10, 5}, {210, 5}, {410, 5}, {610, 5}, {810, 5}, {1010, 5}}},
    };
    // With only g1 of its group listed, the six names make six rows.
    mUniverse.HogProgress("search").mListed = {"teapot", "g1", "medal", "k1", "k2", "k3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // Set before the list is built, because the rows already have their places when the
        // constructor returns.
        gIntConstants["list-item-rows"] = c.rows;
        HiddenObjectItemList list(Instance("search"));
        ASSERT_EQ(list.GetRows().size(), c.places.size());
        for (size_t k = 0; k < c.places.size(); ++k) {
            const HiddenObjectListItem* row = list.GetRows()[k].mWidget.Get();
            EXPECT_EQ(row->mX, static_cast<float>(c.places[k].first)) << k;
            EXPECT_EQ(row->mY, static_cast<float>(c.places[k].second)) << k;
        }
    }
}

TEST_F(FindLists, ARowPressAsksForAHintOrShowsTheButtonRecharging) {
    HiddenObjectItemList* list = ListFor({"teapot", "g1", "g2", "g3"}, {});
    Update(1);
    const HiddenObjectListItem* shells = list->GetRows()[1].mWidget.Get();
    // The row covers its "up" object.
    EXPECT_EQ(shells->mWidth, 120);
    EXPECT_EQ(shells->mHeight, 30);
    EXPECT_EQ(shells->mY, 45.0f);
    // The second row covers x 10 to 130 and y 45 to 75, so this point is on "shells". The hint
    // goes to one object of the group, here g3.
    ClickAt(20, 50, 0);
    EXPECT_NE(Item("g3")->GetHint(), nullptr);
    EXPECT_EQ(mUniverse.mHintsUsed, 1);
    EXPECT_TRUE(HostChildren("hog_hint_refilling").empty());

    // Recharging now: the refilling overlay over the middle of the row, and no hint.
    ClickAt(20, 50, 10);
    const std::vector<AnimationWidget*> refilling = HostChildren("hog_hint_refilling");
    ASSERT_EQ(refilling.size(), 1u);
    // The row's middle: its left edge 10 plus half its width of 120.
    EXPECT_EQ(refilling[0]->mVariables["x"], "70.000000");
    EXPECT_EQ(Item("g2")->GetHint(), nullptr);
    EXPECT_EQ(mUniverse.mHintsUsed, 1);
    // Off the row's object: no press.
    ClickAt(200, 50, 20);
    EXPECT_EQ(HostChildren("hog_hint_refilling").size(), 1u);
    // Presses on the list are no misses of the picture.
    EXPECT_EQ(mHogScene->GetLockWidget(), nullptr);
}

// Unlike the item list, the countdown has no rows, so the key given to ItemFound does not matter
// and each find lowers the one number.
TEST_F(FindLists, TheCountdownFormatsItsNumberThroughTheCheckedFormatter) {
    HudCountdownList countdown("left");
    EXPECT_EQ(countdown.mWidth, 300);
    EXPECT_EQ(countdown.mHeight, 60);
    countdown.SetCount(2);
    EXPECT_EQ(countdown.GetShownText(), "Left to find: 2");
    countdown.ItemFound("any");
    EXPECT_EQ(countdown.GetShownText(), "Left to find: 1");
    countdown.ItemFound("any");
    // A third find with a count of 2: the number stops at zero.
    countdown.ItemFound("any");
    EXPECT_EQ(countdown.GetShownText(), "Left to find: 0");
    // Completion follows the count of 2 given to SetCount and not the shown number, which is
    // already 0 here.
    EXPECT_FALSE(countdown.ItemDone());
    EXPECT_TRUE(countdown.ItemDone());
    EXPECT_TRUE(countdown.IsComplete());
    // The text is replaced by key, and since the new one has no number in it, it appears
    // unchanged.
    countdown.SetText("done_text");
    EXPECT_EQ(countdown.GetShownText(), "All found");

    // A text that does not hold exactly one number is shown as it is.
    for (const char* key : {"two", "words", "missing"}) {
        HudCountdownList other(key);
        other.SetCount(3);
        // "missing" has no entry in kTexts, so the expected text is whatever the lookup itself
        // returns for such a key.
        EXPECT_EQ(other.GetShownText(), GetLocalizedString(key)) << key;
    }
}

TEST_F(FindLists, AScreenThatIsNotListBasedCountsItsListedObjectsDownToCompletion) {
    // The search screen listed k1 and k2 first: the count screen leaves them to it.
    mUniverse.HogProgress("search").mListed = {"k1", "k2"};
    Open("count");
    ASSERT_NE(mScreen.mList, nullptr);
    // The screen holds its list through a base pointer; the cast shows that it chose a countdown
    // and not an item list.
    auto* countdown = dynamic_cast<HudCountdownList*>(mScreen.mList);
    ASSERT_NE(countdown, nullptr);
    // Teapot, the three shells, medal and k3. The shells count one by one here, as the list holds
    // object names and not group keys.
    EXPECT_EQ(mUniverse.HogProgress("count").mListed.size(), 6u);
    EXPECT_EQ(countdown->GetShownText(), "Left to find: 6");
    // Every listed object, k1 and k2 (not listed here) taking clicks as scenery.
    std::uint32_t time = 0;
    // The first two clicks hit k1 and k2 and must not lower the count; the other six each find a
    // listed object.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {10, 510}, {130, 510}, {150, 350}, {350, 350}, {470, 350}, {590, 350}, {750, 350}, {250, 510}}) {
        ClickAt(x, y, time += 2000);
        Update(4);
    }
    EXPECT_EQ(countdown->GetShownText(), "Left to find: 0");
    EXPECT_EQ(mScreen.mCalls.back(), "complete");
    // Found objects have left the picture. The three that were not listed remain, in the reverse
    // of their order in kPicture.
    EXPECT_EQ(ItemNames(), (Names{"rafter", "k2", "k1"}));

    // Reopened with two found: four left.
    Close();
    // Replaces the six finds of the first visit while the screen is closed. The list of six names
    // is kept, so 6 - 2 = 4 remain.
    mUniverse.HogProgress("count").mSelected = {"teapot", "k3"};
    Open("count");
    EXPECT_EQ(dynamic_cast<HudCountdownList*>(mScreen.mList)->GetShownText(), "Left to find: 4");
}

} // namespace
