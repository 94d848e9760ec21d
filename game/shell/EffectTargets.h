#pragma once

// What Universe::ApplyEffects reaches besides the universe itself: the inventory, the party
// panel, the held item and character surfaces and the current scene. The scene, HUD and
// inventory install one object (main thread) while they exist; without one, the effects
// change only the universe's own records.

#include <string>

class EffectTargets {
public:
    virtual ~EffectTargets() = default;

    // "use": one use of the item (the inventory's remove operation, which also updates the
    // universe).
    virtual void RemoveInventoryItem(const std::string& item) = 0;
    // "add_party" and "remove_party" (the party panel's operations, which set the universe's
    // party state to 1 or 2).
    virtual void AddPartyMember(const std::string& name) = 0;
    virtual void RemovePartyMember(const std::string& name) = 0;
    // "drop": what the player holds.
    virtual bool IsHoldingItem(const std::string& item) = 0;
    virtual void ReleaseHeldItem() = 0;
    virtual bool IsHoldingCharacter(const std::string& name) = 0;
    virtual void ReleaseHeldCharacter() = 0;
    // {"party", "show" or "hide"}.
    virtual void SetPartyPanelVisible(bool visible) = 0;
    // After the effects: whether a scene is current and the application goes on, and the
    // scene's refresh from the universe.
    virtual bool HasCurrentScene() = 0;
    virtual bool IsShuttingDown() = 0;
    virtual void RefreshCurrentScene() = 0;
};

// Null while nothing is installed.
void SetEffectTargets(EffectTargets* targets);
EffectTargets* GetEffectTargets();
