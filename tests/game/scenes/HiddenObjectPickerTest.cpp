// The choice of a hidden-object screen's find list on the first visit: which objects a value
// lists, the sibling screen's names left for a shortfall, groups counted once, the order the
// three shuffles give with known draws, and no draw at all on a later visit.
#include "game/scenes/HiddenObjectPicker.h"

#include "engine/Constants.h"
#include "game/scenes/ShuffleGenerator.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/Universe.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Draws the values in turn (the last one again and again; 0 without any), counting them.
class ScriptedGenerator : public ShuffleGenerator {
public:
    int Draw() override {
        const int value = mValues.empty() ? 0 : mValues[std::min(mDraws, mValues.size() - 1)];
        ++mDraws;
        return value;
    }
    std::vector<int> mValues;
    size_t mDraws = 0;
};

// A picture built in place: its instances point back at it once Link has run.
struct Picture {
    Picture& Instance(const std::string& name, bool listBased) {
        HiddenObjectInstance instance;
        instance.mName = name;
        instance.mListBased = listBased;
        instance.mIndex = static_cast<int>(mRecord.mInstances.size());
        mRecord.mInstances.push_back(instance);
        return *this;
    }
    Picture& Object(const std::string& name, std::vector<int> values, const std::string& group = "") {
        HiddenObjectRecord object;
        object.mName = name;
        object.mInstanceValues = std::move(values);
        object.mGroup = group;
        object.mPartOfGroup = !group.empty();
        mRecord.mObjects.push_back(object);
        return *this;
    }
    const HiddenObjectInstance& Link(size_t index = 0) {
        for (HiddenObjectInstance& instance : mRecord.mInstances)
            instance.mScene = &mRecord;
        return mRecord.mInstances[index];
    }
    HiddenObjectSceneRecord mRecord;
};

class Picker : public ::testing::Test {
protected:
    void SetUp() override {
        SetShuffleGenerator(&mGenerator);
        gIntConstants["hog-items"] = 8;
    }
    void TearDown() override {
        SetShuffleGenerator(nullptr);
        gIntConstants.erase("hog-items");
    }
    ScriptedGenerator mGenerator; // draws 0 unless told otherwise
    Universe mUniverse;
};

TEST(ShuffleGenerator, TheForwardShuffleTakesEachDrawModuloTheSizeSoFarAndWidensPast15Bits) {
    ScriptedGenerator generator;
    SetShuffleGenerator(&generator);
    // i = 1: 5 mod 2 = 1 keeps; i = 2: 7 mod 3 = 1 swaps b and c; i = 3: 2 mod 4 = 2 swaps b and d.
    generator.mValues = {5, 7, 2};
    Names names = {"a", "b", "c", "d"};
    RandomShuffle(names);
    EXPECT_EQ(names, (Names{"a", "c", "d", "b"}));
    EXPECT_EQ(generator.mDraws, 3u);

    // A bound beyond 32767 takes a second draw below the first one's 15 bits.
    generator.mValues = {3, 0x7FFF};
    generator.mDraws = 0;
    EXPECT_EQ(ShuffleDraw(32767), 3u);
    EXPECT_EQ(ShuffleDraw(40000), (0x7FFFu << 15) | 0x7FFFu);
    EXPECT_EQ(generator.mDraws, 3u);
    SetShuffleGenerator(nullptr);
    // The program's own generator stays within 15 bits.
    for (int i = 0; i < 100; ++i)
        ASSERT_LE(GetShuffleGenerator()->Draw(), ShuffleGenerator::kMax);
}

// With every draw 0 each shuffle moves its last element to the front, so the orders below
// follow by hand.
TEST_F(Picker, AListBasedScreenTakesItsFixedObjectsFreshKeysAndMakesUpTheShortfallFromItsSibling) {
    Picture picture;
    picture.Instance("search", true).Instance("other", false);
    picture.Object("a", {2, 0}).Object("b", {3, 0});
    for (const char* fresh : {"c1", "c2", "c3", "c4", "c5"})
        picture.Object(fresh, {1, 0});
    picture.Object("s1", {1, 1})
        .Object("s2", {1, 1})
        .Object("z", {0, 0})
        .Object("x", {4, 0})
        .Object("d", {5, 0});
    picture.Object("short", {}); // no value for the instance: scenery
    const HiddenObjectInstance& search = picture.Link(0);
    mUniverse.HogProgress("other").mListed = {"s1", "s2"};
    mUniverse.HogProgress("unrelated").mListed = {"c1"};

    ASSERT_TRUE(PickHiddenObjects(search, mUniverse));
    // The shortfall of one: keys [s1, s2] shuffled to [s2, s1], s2 taken; the fresh keys c1..c5,
    // s2 shuffled to s2 first; the eight names shuffled last.
    EXPECT_EQ(mUniverse.HogProgress("search").mListed, (Names{"c5", "a", "b", "s2", "c1", "c2", "c3", "c4"}));
    EXPECT_FALSE(mUniverse.HogProgress("search").mStarted);
    EXPECT_TRUE(mUniverse.HogProgress("search").mSelected.empty());
    EXPECT_EQ(mGenerator.mDraws, 1u + 5u + 7u);

    // Enough fresh keys: no shortfall shuffle, and the target cuts the fresh keys short.
    gIntConstants["hog-items"] = 4;
    mUniverse.mHogs.erase("search");
    mGenerator.mDraws = 0;
    ASSERT_TRUE(PickHiddenObjects(search, mUniverse));
    // Keys c1..c5 shuffled to [c5, c1, c2, c3, c4]: c5 and c1 join a and b.
    EXPECT_EQ(mUniverse.HogProgress("search").mListed, (Names{"c1", "a", "b", "c5"}));
    EXPECT_EQ(mGenerator.mDraws, 4u + 3u);
}

TEST_F(Picker, AScreenThatIsNotListBasedListsEveryFreshCandidateAndLeavesItsSiblingsOut) {
    Picture picture;
    picture.Instance("search", true).Instance("count", false);
    picture.Object("a", {0, 2}).Object("m", {0, 3}).Object("c1", {0, 1}).Object("c2", {0, 1});
    picture.Object("s", {2, 1}).Object("z", {0, 0}).Object("x", {0, 4}).Object("d", {0, 5});
    const HiddenObjectInstance& count = picture.Link(1);
    mUniverse.HogProgress("search").mListed = {"s"};
    gIntConstants["hog-items"] = 1; // not read for this screen

    ASSERT_TRUE(PickHiddenObjects(count, mUniverse));
    EXPECT_EQ(mUniverse.HogProgress("count").mListed, (Names{"c1", "a", "m", "c2"}));
}

TEST_F(Picker, AGroupIsOneEntryWithAllItsNamesAndTheTargetHoldsAtAnyValueOfTheConstant) {
    Picture picture;
    picture.Instance("search", true);
    picture.Object("g1", {1}, "shells").Object("g2", {1}, "shells").Object("g3", {1}, "shells");
    picture.Object("p", {1}).Object("q", {1}).Object("fixed", {2});
    const HiddenObjectInstance& search = picture.Link();

    struct Case {
        int hogItems;
        Names listed;
    };
    // Keys [p, q, shells] shuffle to [shells, p, q]; "fixed" is one key already.
    const Case cases[] = {
        {3, {"p", "fixed", "g1", "g2", "g3"}},
        {0, {"fixed"}},
        {-5, {"fixed"}},
        {1000000, {"q", "fixed", "g1", "g2", "g3", "p"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hogItems);
        gIntConstants["hog-items"] = c.hogItems;
        mUniverse.mHogs.clear();
        ASSERT_TRUE(PickHiddenObjects(search, mUniverse));
        EXPECT_EQ(mUniverse.HogProgress("search").mListed, c.listed);
    }
}

TEST_F(Picker, ALaterVisitDrawsNothingAndKeepsTheSavedProgress) {
    Picture picture;
    picture.Instance("search", true).Object("a", {1}).Object("b", {1});
    const HiddenObjectInstance& search = picture.Link();
    HogProgress& saved = mUniverse.HogProgress("search");
    saved.mListed = {"b"};
    saved.mSelected = {"b"};
    saved.mStarted = true;
    const HogProgress before = saved;
    EXPECT_FALSE(PickHiddenObjects(search, mUniverse));
    EXPECT_EQ(mUniverse.HogProgress("search"), before);
    EXPECT_EQ(mGenerator.mDraws, 0u);

    // An instance without a picture has nothing to pick from.
    HiddenObjectInstance lost;
    lost.mName = "lost";
    EXPECT_FALSE(PickHiddenObjects(lost, mUniverse));
    EXPECT_EQ(mUniverse.mHogs.count("lost"), 0u);
}

} // namespace
