#pragma once

// The game's one EffectTargets, installed while a scene is current (Scene): the effects of
// interactions reach the inventory, the party panel and the held item and party member
// through their seams (GameInventory, GameParty), whose stand-ins do what the universe does
// alone until the real ones are installed, and the current scene answers and refreshes.
// Main thread only.

#include "game/shell/EffectTargets.h"

class GameEffectTargets : public EffectTargets {
public:
    static GameEffectTargets& Instance();

    void RemoveInventoryItem(const std::string& item) override;
    void AddPartyMember(const std::string& name) override;
    void RemovePartyMember(const std::string& name) override;
    bool IsHoldingItem(const std::string& item) override;
    void ReleaseHeldItem() override;
    bool IsHoldingCharacter(const std::string& name) override;
    void ReleaseHeldCharacter() override;
    void SetPartyPanelVisible(bool visible) override;
    bool HasCurrentScene() override;
    bool IsShuttingDown() override;
    void RefreshCurrentScene() override;
};
