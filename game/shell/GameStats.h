#pragma once

// Reads "game.xml" from "properties/": the characters, by index, and the inventory items
// with their hot spots, uses and construction recipes. Both tables are filled once on the
// loading thread and only read afterwards; they live until the program ends.
//   <character name="wren"/>
//   <inventory name="lamp" x="-1" y="-1" uses="1"><construct name="wick" count="1"/></inventory>
// A later "inventory" element of a name replaces the earlier one, recipe included.

#include "engine/Parser.h"

#include <map>
#include <string>
#include <vector>

struct RecipeComponent {
    std::string mName;
    int mCount = 1;
    bool operator==(const RecipeComponent&) const = default;
};

struct ItemDefinition {
    int mX = -1; // the hot spot in the held image; -1 for none
    int mY = -1;
    int mUses = 1; // uses one pick-up grants
    std::vector<RecipeComponent> mRecipe;
    bool operator==(const ItemDefinition&) const = default;
};

// A name that occurs twice occupies two indices.
extern std::vector<std::string> gCharacterNames;
extern std::map<std::string, ItemDefinition> gItemDefinitions;

// The definition, or null; never enters a name.
const ItemDefinition* FindItemDefinition(const std::string& name);
// The name at that index, or null outside the list.
const std::string* FindCharacterName(int index);

class GameStats : public Parser {
public:
    // Reads the file; the tables are not emptied first.
    GameStats();

    void StartElement(const std::string& name) override;

    std::string mCurrentItem;
};
