#pragma once

// The game's minigame factory: the classes by their type key. CreateMinigame compares the
// record's "minigame" word, exactly, with the 22 type keys in their fixed order
// (MinigameTypeKeys) and builds the class entered under the first that matches; a word that is
// no type key, or a key whose class is not entered, makes none (one line in the debug log).
//
// Each class is entered with one line in RegisterMinigames, which the game runs before its
// loading thread starts, together with the resource collector its type has (the collectors
// are read on the loader threads, so they too are entered before). Tests enter classes of
// their own. Main thread only.

#include "game/scenes/MinigameFactory.h"
#include "game/shell/MinigameResources.h"

#include <map>
#include <string>

class MinigameTypes : public MinigameFactory {
public:
    using Builder = Minigame* (*)(const MinigameSceneRecord& definition);

    static MinigameTypes& Instance();

    // The class of a type key, with its type's resource collector (null: none); a null
    // builder takes the class out. A word that is no type key is refused.
    void Register(const std::string& typeKey, Builder builder, MinigameResourceCollector collector = nullptr);
    bool Has(const std::string& typeKey) const;

    Minigame* CreateMinigame(const MinigameSceneRecord& definition) override;

    template <typename Class> static Minigame* Build(const MinigameSceneRecord& definition) {
        return new Class(definition);
    }

private:
    std::map<std::string, Builder> mBuilders;
};

// Enters every minigame class the game has, with its collector. Run again it changes nothing.
void RegisterMinigames();
