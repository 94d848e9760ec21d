/*
 * Passes the effects of interactions on to the inventory, the party and the current scene, and
 * keeps no state of its own. The receiver is looked up on each call, so a newly installed
 * inventory or party is reached from the next effect on.
 */
#include "game/scenes/GameEffectTargets.h"

#include "framework/KivoAppBase.h"
#include "game/scenes/GameInventory.h"
#include "game/scenes/GameParty.h"
#include "game/scenes/Scene.h"

GameEffectTargets& GameEffectTargets::Instance() {
    // Built on the first call; every caller shares this one object.
    static GameEffectTargets targets;
    return targets;
}

void GameEffectTargets::RemoveInventoryItem(const std::string& item) {
    GetGameInventory()->RemoveItem(item);
}

void GameEffectTargets::AddPartyMember(const std::string& name) {
    GetGameParty()->AddPartyMember(name);
}

void GameEffectTargets::RemovePartyMember(const std::string& name) {
    GetGameParty()->RemovePartyMember(name);
}

bool GameEffectTargets::IsHoldingItem(const std::string& item) {
    return GetGameInventory()->IsHoldingItem(item);
}

void GameEffectTargets::ReleaseHeldItem() {
    GetGameInventory()->ReleaseHeldItem();
}

bool GameEffectTargets::IsHoldingCharacter(const std::string& name) {
    return GetGameParty()->IsHoldingCharacter(name);
}

void GameEffectTargets::ReleaseHeldCharacter() {
    GetGameParty()->ReleaseHeldCharacter();
}

void GameEffectTargets::SetPartyPanelVisible(bool visible) {
    GetGameParty()->SetPanelVisible(visible);
}

bool GameEffectTargets::HasCurrentScene() {
    return Scene::GetCurrentScene() != nullptr;
}

bool GameEffectTargets::IsShuttingDown() {
    // Without an application object the answer is false.
    return gKivoApp != nullptr && gKivoApp->mShuttingDown;
}

void GameEffectTargets::RefreshCurrentScene() {
    // Between scenes there is nothing to refresh, and the call does nothing.
    if (Scene* scene = Scene::GetCurrentScene()) scene->RefreshState();
}
