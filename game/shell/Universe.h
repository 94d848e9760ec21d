#pragma once

// The saved state of one play-through, and the one operation through which data changes
// the world (ApplyEffects). Scenes, screens, the HUD, the inventory and the minigames read
// and write the current universe's fields directly, on the main thread.

#include "game/shell/SceneDefinitions.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The state shown is the one of that name moved by the offset within the entity's state
// list; an empty name stands for the first state. "##GONE##" takes the entity out of its
// scene.
struct EntityStateEntry {
    std::string mState;
    int mOffset = 0;
    bool operator==(const EntityStateEntry&) const = default;
};

struct HogProgress {
    bool mStarted = false;
    std::vector<std::string> mListed; // the items put on the find list, in list order
    std::set<std::string> mSelected;  // the items found
    bool operator==(const HogProgress&) const = default;
};

// The words a minigame keeps between visits; their layout is the minigame's.
using MinigameProgress = std::vector<uint32_t>;

class Universe {
public:
    inline static const std::string kGone = "##GONE##";

    // A fresh record in place, so pointers to this universe stay valid.
    void Reset();

    // The progress of that hidden-object screen, entered fresh when absent; the reference
    // stays valid while the universe lives.
    ::HogProgress& HogProgress(const std::string& name);

    // Applies the effects in list order, then, with refresh, lets the current scene show
    // the changes.
    void ApplyEffects(const std::vector<EntityEffect>& effects, bool refresh);

    // The universe's own part of an item's use: the count drops by one; at 0 the item
    // leaves the inventory and the order list.
    void TakeInventoryUse(const std::string& item);

    // The "universe" element of the profile file.
    void ToXml(std::string& out) const;

    bool operator==(const Universe&) const = default;

    std::string mScene; // "main_menu" stops profile saving
    std::string mConstructing;
    std::map<std::string, int> mInventory; // item to uses held
    std::map<std::string, int> mConstructs;
    std::vector<std::string> mInventoryOrder; // each name once, in the order they came
    std::map<std::string, EntityStateEntry> mEntityStates;
    std::set<std::string> mMapScenes;
    std::map<std::string, ::HogProgress> mHogs;
    std::map<std::string, MinigameProgress> mMinigames;
    std::map<std::string, int> mParty; // 1 in the party, 2 removed from it
    std::set<std::string> mCleared;
    int mHours = 0;
    int mMinutes = 0;
    int mCentiseconds = 0;
    int mHintsUsed = 0;
    std::vector<std::string> mSkipped;
    bool mBeat = false;
};

// The universe of the selected profile; null while none is selected.
extern Universe* gCurrentUniverse;
