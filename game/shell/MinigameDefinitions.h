#pragma once

// The records of "minigames.xml" and "minigame-scripts.xml". Every minigame has both, under
// the same name: its scene (type, picture, music, intro text, follow-up, finishing effects
// and entities) and its script (the commands its puzzle reads its layout and rules from).
// Filled on the loading thread and then only read, except each script's preload set, which
// its first collection fills; pointers stay valid until the tables are emptied for a re-read.

#include "engine/Script.h"
#include "game/shell/SceneDefinitions.h"

#include <map>
#include <string>
#include <vector>

struct MinigameSceneRecord {
    std::string mName;
    std::vector<SceneEntity> mEntities;
    std::string mMinigame; // the type key that chooses the puzzle class
    std::string mBackground;
    std::string mAnimation;
    std::string mMusic;
    std::string mText;         // the intro dialog's text key
    std::string mNextMinigame; // replaces this one in its screen when finished; empty for none
    int mX = 0;                // when not 0, used in place of the centred coordinate
    int mY = 0;
    bool mAutoStart = false;
    std::vector<EntityEffect> mEffects; // applied when the minigame is finished
    AssetTables mPreload;
};

using MinigameScript = Script;

extern std::vector<MinigameSceneRecord> gMinigameDefinitions;
extern std::map<std::string, MinigameScript> gMinigameScripts;

// The first record of that exact name, or null.
const MinigameSceneRecord* FindMinigameScene(const std::string& name);
// The script of that exact name, or null; never enters a name.
MinigameScript* FindMinigameScript(const std::string& name);
void ClearMinigameScenes();
void ClearMinigameScripts();

// The type keys a minigame's "minigame" attribute may hold, one per puzzle class.
const std::vector<std::string>& MinigameTypeKeys();
bool IsMinigameType(const std::string& key);
