/*
 * Feeds one small "game.xml" to GameStats through the fixture's folder and checks the two global
 * tables it fills, the character names and the item definitions, along with their lookups.
 */
#include "game/shell/GameStats.h"

#include "tests/game/shell/GameDataFixture.h"

TEST(GameStats, ItemDefaultsRecipesAndTheReplaceOnRepeatRule) {
    GameDataFixture data("game-stats-items", {{"game.xml", R"(<game>
  <construct name="orphan"/>
  <character name="wren"/><character name="bruin"/><character name="wren"/>
  <inventory name="plain"/>
  <inventory name="hex" x="0x10" y="-3" uses="3"/>
  <inventory name="flag" uses="TRUE"/>
  <inventory name="lamp"><construct name="oil" count="2"/><construct name="wick"/></inventory>
  <inventory name="rebuilt"><construct name="old"/></inventory>
  <inventory name="rebuilt" x="5"><construct name="new" count="4"/></inventory>
  <deep><inventory name="nested" uses="2"/></deep>
</game>)"}});
    GameStats stats;

    EXPECT_EQ(gCharacterNames, (std::vector<std::string>{"wren", "bruin", "wren"}));
    // A construct outside an inventory lands under the empty item name. Unwritten positions are -1
    // and unwritten uses 1, but a non-number such as "TRUE" reads as 0. The second "rebuilt" drops
    // the first one's "old" construct.
    const std::map<std::string, ItemDefinition> expected = {
        {"", {-1, -1, 1, {{"orphan", 1}}}},
        {"plain", {-1, -1, 1, {}}},
        {"hex", {16, -3, 3, {}}},
        {"flag", {-1, -1, 0, {}}},
        {"lamp", {-1, -1, 1, {{"oil", 2}, {"wick", 1}}}},
        {"rebuilt", {5, -1, 1, {{"new", 4}}}},
        {"nested", {-1, -1, 2, {}}},
    };
    EXPECT_EQ(gItemDefinitions, expected);
    // A failed lookup must not insert an empty definition, which the count below would show.
    EXPECT_EQ(FindItemDefinition("absent"), nullptr);
    EXPECT_EQ(gItemDefinitions.count("absent"), 0u);
    ASSERT_NE(FindCharacterName(1), nullptr);
    EXPECT_EQ(*FindCharacterName(1), "bruin");
    EXPECT_EQ(FindCharacterName(3), nullptr);
    EXPECT_EQ(FindCharacterName(-1), nullptr);
}
