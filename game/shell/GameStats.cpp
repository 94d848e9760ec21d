/*
 * Fills two global tables from the elements of "game.xml" while the constructor runs, and offers
 * lookups that return null for what is not there. A "construct" element carries no item name, so
 * it relies on mCurrentItem, left by the "inventory" element before it.
 */
#include "game/shell/GameStats.h"

std::vector<std::string> gCharacterNames;
std::map<std::string, ItemDefinition> gItemDefinitions;

const ItemDefinition* FindItemDefinition(const std::string& name) {
    const auto found = gItemDefinitions.find(name);
    return found == gItemDefinitions.end() ? nullptr : &found->second;
}

const std::string* FindCharacterName(int index) {
    // The sign is tested before the cast, which would turn -1 into a huge index. With two names, 0
    // and 1 are valid and 2 gives null.
    if (index < 0 || static_cast<size_t>(index) >= gCharacterNames.size()) return nullptr;
    return &gCharacterNames[static_cast<size_t>(index)];
}

GameStats::GameStats() {
    LoadFile("game.xml");
}

void GameStats::StartElement(const std::string& name) {
    if (name == "character") {
        gCharacterNames.push_back(GetAttribute("name"));
    } else if (name == "inventory") {
        mCurrentItem = GetAttribute("name");
        ItemDefinition& item = gItemDefinitions[mCurrentItem];
        item.mX = GetAttributeIntDefault("x", -1);
        item.mY = GetAttributeIntDefault("y", -1);
        item.mUses = GetAttributeIntDefault("uses", 1);
        // A repeated item reuses its entry, so without this the new components would be appended
        // to the old recipe.
        item.mRecipe.clear();
    } else if (name == "construct") {
        gItemDefinitions[mCurrentItem].mRecipe.push_back(
            {GetAttribute("name"), GetAttributeIntDefault("count", 1)});
    }
}
