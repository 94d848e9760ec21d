#include "game/scenes/Map.h"

#include "engine/Assets.h"
#include "engine/PassiveWidget.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameParty.h"
#include "game/scenes/ScreenService.h"
#include "game/shell/Universe.h"

namespace {

const EntityStateEntry* SavedEntry(const std::string& name) {
    if (gCurrentUniverse == nullptr) return nullptr;
    const auto found = gCurrentUniverse->mEntityStates.find(name);
    return found != gCurrentUniverse->mEntityStates.end() ? &found->second : nullptr;
}

// The index of the state the saved entry names in the list (an empty name the first state's),
// moved by its offset; -1 when it names none or the offset leaves the list.
template <typename State> int CurrentIndex(const std::vector<State>& states, const std::string& name) {
    if (states.empty()) return -1;
    const EntityStateEntry* entry = SavedEntry(name);
    const std::string& wanted =
        entry == nullptr || entry->mState.empty() ? states.front().mName : entry->mState;
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].mName != wanted) continue;
        const long long index = static_cast<long long>(i) + (entry != nullptr ? entry->mOffset : 0);
        return index >= 0 && index < static_cast<long long>(states.size()) ? static_cast<int>(index) : -1;
    }
    return -1;
}

const EntityState* CurrentState(const SceneEntity& entity) {
    if (entity.mType == SceneEntity::kTrigger) {
        const int index = CurrentIndex(entity.mTriggerStates, entity.mTriggerName);
        return index >= 0 ? &entity.mTriggerStates[static_cast<size_t>(index)] : nullptr;
    }
    const int index = CurrentIndex(entity.mObjectStates, entity.mObjectName);
    return index >= 0 ? &entity.mObjectStates[static_cast<size_t>(index)] : nullptr;
}

AnimationWidget* Badge(const std::string& script, int x, int y) {
    auto* badge = new AnimationWidget(script, x, y, 0);
    badge->mRemoveWhenFinished = true;
    // A click lands on the map itself, which keeps it from the scene below and does nothing.
    badge->mFlagsRemoveMask |= kWidgetFlagMouse;
    return badge;
}

} // namespace

Map::Map() {
    if (const SceneRecord* map = FindSceneDefinition("map")) Lay(*map);
    AddWidget(Badge("map_legend", 0, 0));
}

void Map::Lay(const SceneRecord& map) {
    if (!map.mStates.empty()) {
        Image* picture = Assets::FindImage(map.mStates.front().mBackground).value_or(nullptr);
        auto* background = new PassiveWidget(0, 0, picture, false);
        background->mZOrder = -1;
        AddWidget(background);
    }
    const std::string current = gCurrentUniverse != nullptr ? gCurrentUniverse->mScene : std::string();
    for (auto entity = map.mEntities.rbegin(); entity != map.mEntities.rend(); ++entity) {
        if (entity->mType != SceneEntity::kObject || entity->mObjectStates.empty()) continue;
        const std::string& name = entity->mObjectName;
        if (gCurrentUniverse == nullptr || gCurrentUniverse->mMapScenes.count(name) == 0) continue;
        const SceneRecord* location = FindSceneDefinition(name);
        if (location == nullptr) continue;
        Location place;
        place.mName = name;
        place.mX = entity->mObjectStates.front().mX;
        place.mY = entity->mObjectStates.front().mY;
        place.mBadge = ChooseBadge(*location);
        place.mCurrent = name == current;
        AddWidget(Badge(place.mBadge, place.mX, place.mY));
        if (place.mCurrent) AddWidget(Badge("map_location_marker", place.mX, place.mY));
        mLocations.push_back(place);
    }
}

Map* Map::GetCurrent() {
    return dynamic_cast<Map*>(ScreenService::Instance().GetMap());
}

std::string Map::ChooseBadge(const SceneRecord& location) {
    if (gCurrentUniverse == nullptr) return "map_marker_idle";
    if (gCurrentUniverse->mCleared.count(location.mName) != 0) return "map_marker_cleared";
    const int stateIndex = CurrentIndex(location.mStates, location.mName);
    const std::string sceneState =
        stateIndex >= 0 ? location.mStates[static_cast<size_t>(stateIndex)].mName : std::string();
    bool hog = false;
    bool goal = false;
    for (const SceneEntity& entity : location.mEntities) {
        if (entity.Excluded().count(sceneState) != 0) continue;
        // A removed entity ("##GONE##") names no state of its own.
        const EntityState* state = CurrentState(entity);
        if (state == nullptr) continue;
        for (const Interaction& interaction : state->mInteractions) {
            if (interaction.mActionType == 1) hog = goal = true;
            if (interaction.mActionType == 2 || interaction.mActionType == 8) goal = true;
            if (!interaction.mInventory.empty() && !interaction.mEffects.empty()) goal = true;
        }
        if (hog) break;
    }
    return hog ? "map_marker_hog" : goal ? "map_marker_goal" : "map_marker_idle";
}

void Map::AddedToManager(WidgetManager* manager) {
    FullScreen::AddedToManager(manager);
    ScreenService::Instance().SetMap(this);
    ShowPanels(false);
}

void Map::RemovedFromManager(WidgetManager* manager) {
    ScreenService::Instance().ForgetMap(this);
    ShowPanels(true);
    FullScreen::RemovedFromManager(manager);
}

void Map::Close() {
    FullScreen::Close();
    ShowPanels(true);
}

void Map::ShowPanels(bool shown) {
    if (Widget* panel = GetGameHud()->GetPanelWidget()) panel->SetVisible(shown);
    GetGameParty()->SetPanelVisible(shown);
}
