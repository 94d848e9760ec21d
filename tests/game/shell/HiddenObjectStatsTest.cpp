/*
 * Runs HiddenObjectStats over written "hiddenobject.xml" files and inspects the global picture
 * table it fills. The fixture clears the tables and enters its folder before a reader is built,
 * and each reader does its work in its constructor, so the checks follow directly. One test
 * follows pictures, their instances and objects through to lookup and resource collection. The
 * others cover the count-only mode and compare angle parsing with that of SceneStats.
 */
#include "game/shell/HiddenObjectStats.h"

#include "game/shell/SceneStats.h"
#include "tests/game/shell/GameDataFixture.h"

#include <iterator>

TEST(HiddenObjectStats, PicturesInstancesIndexedPerPictureAndObjectsWithValues) {
    GameDataFixture data("hog-pictures", {{"hiddenobject.xml", R"(<scenes count="2">
  <scene-instance name="orphan"/><object name="orphan"/><object-instance value="9"/><point x="1" y="1"/>
  <scene background="attic" music="tune" frame="frame">
    <effect name="orphan"/>
    <scene-instance name="first" animation="dust" list-based="true" required-for-activation="1"
                    activation-item="magnifier" activation-text="dark" find-count="8" find-text="left">
      <effect name="hatch" state="open"/>
    </scene-instance>
    <object name="medal" image="medal_img" animation="spin" x="4" y="0x10" angle="15.25" flipped="1"
            locked="1" visible="false" trigger="true" lock-points="1" part-of-group="1" blend="2" group="g">
      <object-instance value="3"/><object-instance value="2"/>
      <point x="1" y="2"/><point x="3" y="4"/>
    </object>
    <object name="twin" image="medal_img"><object-instance value="1"/></object>
  </scene>
  <scene background="cellar">
    <scene-instance name="a"/><scene-instance name="b"/><scene-instance name="first"/>
    <group><scene-instance name="deep"/></group>
  </scene>
</scenes>)"}});
    HiddenObjectStats stats(false);

    // The instance, object and point written before the first picture create no record of their
    // own.
    ASSERT_EQ(gHiddenObjectDefinitions.size(), 2u);
    const HiddenObjectSceneRecord& attic = gHiddenObjectDefinitions[0];
    EXPECT_EQ(attic.mBackground, "attic");
    EXPECT_EQ(attic.mMusic, "tune");
    EXPECT_EQ(attic.mFrame, "frame");
    // The same image twice is listed once.
    EXPECT_EQ(attic.mPreload.mImages, (std::set<std::string>{"attic", "medal_img"}));
    ASSERT_EQ(attic.mInstances.size(), 1u);
    const HiddenObjectInstance& first = attic.mInstances[0];
    EXPECT_EQ(first.mName, "first");
    EXPECT_EQ(first.mAnimation, "dust");
    EXPECT_TRUE(first.mListBased && first.mRequiredForActivation);
    EXPECT_EQ(first.mActivationItem, "magnifier");
    EXPECT_EQ(first.mActivationText, "dark");
    EXPECT_EQ(first.mFindCount, 8);
    EXPECT_EQ(first.mFindText, "left");
    // The effect standing directly in the picture, ahead of the instance, is not attached to it;
    // only the nested "hatch" is.
    EXPECT_EQ(first.mEffects, (std::vector<EntityEffect>{{"hatch", "open"}}));
    EXPECT_EQ(first.mIndex, 0);
    // The back pointer has to match the record's final place in the table, although another
    // picture was read after this one.
    EXPECT_EQ(first.mScene, &attic);

    ASSERT_EQ(attic.mObjects.size(), 2u);
    const HiddenObjectRecord& medal = attic.mObjects[0];
    EXPECT_EQ(medal.mName, "medal");
    EXPECT_EQ(medal.mAnimation, "spin");
    EXPECT_EQ(medal.mX, 4);
    // Coordinates accept hexadecimal text, so "0x10" gives 16.
    EXPECT_EQ(medal.mY, 16);
    EXPECT_EQ(medal.mAngle, 15.25);
    EXPECT_TRUE(medal.mFlipped && medal.mLocked && medal.mTrigger && medal.mLockPoints && medal.mPartOfGroup);
    EXPECT_FALSE(medal.mVisible);
    EXPECT_TRUE(attic.mObjects[1].mVisible);
    EXPECT_EQ(medal.mBlend, 2);
    EXPECT_EQ(medal.mGroup, "g");
    EXPECT_EQ(medal.mInstanceValues, (std::vector<int>{3, 2}));
    EXPECT_EQ(medal.mPolygon, (std::vector<IntPoint>{{1, 2}, {3, 4}}));
    EXPECT_EQ(attic.mObjects[1].mInstanceValues, std::vector<int>{1});

    // The index counts within the picture; an element is recognised at any depth.
    const HiddenObjectSceneRecord& cellar = gHiddenObjectDefinitions[1];
    // Three instances stand directly in the picture and the fourth inside a group, which does not
    // hide it.
    ASSERT_EQ(cellar.mInstances.size(), 4u);
    EXPECT_EQ(cellar.mInstances[2].mIndex, 2);
    EXPECT_EQ(cellar.mInstances[3].mName, "deep");
    EXPECT_EQ(cellar.mPreload.mImages, std::set<std::string>{"cellar"});

    // Both pictures have an instance named "first", at index 0 in the attic and index 2 in the
    // cellar. The lookup answers the attic's, the earlier in the table.
    EXPECT_EQ(FindHiddenObjectScene("first"), &first);
    EXPECT_EQ(FindHiddenObjectScene("b"), &cellar.mInstances[1]);
    EXPECT_EQ(FindHiddenObjectScene("b")->mScene, &cellar);
    EXPECT_EQ(FindHiddenObjectScene("orphan"), nullptr);

    // Collecting adds to the target, so a name entered beforehand has to survive.
    AssetTables target;
    target.mImages.insert("already");
    CollectHiddenObjectResources(attic, target);
    EXPECT_EQ(target.mImages, (std::set<std::string>{"already", "attic", "medal_img"}));

    ClearHiddenObjectScenes();
    EXPECT_EQ(FindHiddenObjectScene("first"), nullptr);
}

TEST(HiddenObjectStats, CountOnlyReadsTheRootCount) {
    GameDataFixture data("hog-count",
                         {{"hiddenobject.xml", R"(<scenes count="3"><scene background="x"/></scenes>)"}});
    // The number comes from the root's attribute and not from counting elements: the file says 3
    // but holds one picture. The table stays empty in this mode.
    EXPECT_EQ(HiddenObjectStats(true).mCount, 3);
    EXPECT_TRUE(gHiddenObjectDefinitions.empty());
}

// A hidden object's angle and a scene object-state's angle are one reading of the same text
// (the one kept as a double, the other narrowed to a float).
TEST(HiddenObjectStats, AnAngleReadsAsASceneObjectStatesAngleDoes) {
    // Besides plain numbers, the texts cover an exponent, trailing letters, a hexadecimal form, an
    // empty value and a lone sign, where two separate parsers would be most likely to disagree.
    const char* const texts[] = {"15.25", "-7.5", "90", "0.1", "1e3", "12abc", "0x10", "", "-"};
    std::string pictures = "<scenes><scene background=\"b\">";
    std::string scenes = "<scenes><scene name=\"s\"><object name=\"o\">";
    for (const char* text : texts) {
        pictures += std::string("<object name=\"o\" angle=\"") + text + "\"/>";
        scenes += std::string("<object-state name=\"s\" angle=\"") + text + "\"/>";
    }
    GameDataFixture data("hog-angles", {{"hiddenobject.xml", pictures + "</scene></scenes>"},
                                        {"scenes.xml", scenes + "</object></scene></scenes>"}});
    HiddenObjectStats hiddenObjects(false);
    SceneStats sceneStats(false);
    const std::vector<HiddenObjectRecord>& objects = gHiddenObjectDefinitions.at(0).mObjects;
    const std::vector<ObjectState>& states = gSceneDefinitions.at(0).mEntities.at(0).mObjectStates;
    ASSERT_EQ(objects.size(), std::size(texts));
    // All objects share one name and so do all states. Equal sizes therefore show that repeats are
    // kept apart, and that index i stands for the same text on both sides.
    ASSERT_EQ(states.size(), std::size(texts));
    // The double is narrowed before comparing, since a value such as 0.1 differs between double
    // and float.
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(static_cast<float>(objects[i].mAngle), states[i].mAngle) << texts[i];
    // The loop would also pass if both readers were wrong in the same way, so one angle is checked
    // against its real value.
    EXPECT_EQ(objects[0].mAngle, 15.25);
}
